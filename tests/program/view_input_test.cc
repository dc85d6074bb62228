// What tavok-view reads: a plain file or standard input named "-", through the programs' one
// file layer; what is no file to show, or more than it holds, is refused at once with its
// reason, and a run of root in a board of another user's reads only what that user may.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "support/board.h"
#include "support/process.h"

namespace {

// Gives the built viewer inputs that it must refuse, such as FIFOs, devices, oversized files and
// links of other users, and checks for status 1, the exact reason, an empty standard output and no
// picture. In the two tests driven by a table, each row sets up a board and is then run in several
// output modes, since a refusal must not depend on the form asked for. Inputs of exactly 16 MiB
// mark the other side of the limit. Rows that need a device node or other users' files run only as
// root.
const Identity board_user{20001, 20010};
// Another user of the same group, so that the group-writable board below is one where this user
// could have put a link.
const Identity member{20002, 20010};

// Makes what a row needs in the board; false where the host cannot (the row is skipped).
using Preparation = std::function<bool(const Board&)>;

// The target is stored as written: a bare "zero" is looked up beside the link, not in the
// directory of the test.
bool make_link(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

}  // namespace

TEST(ViewInput, WhatIsNoFileToShowIsRefusedAtOnce) {
  SKIP_FOR_WINDOWS_BUILD("it has no FIFOs, links or sparse files of POSIX");
  struct Case {
    std::string name;
    Preparation prepare;
    std::string file;
    std::string said;
    // Last and defaulted, so the rows that any user can run leave it out.
    bool as_root = false;  // only root makes a device node
  } cases[] = {
      {"a FIFO, which is never waited on",
       [](const Board& board) { return ::mkfifo(board.at("pipe.ans").c_str(), 0600) == 0; },
       "pipe.ans",
       "pipe.ans: a FIFO or a socket, not a file; give a display file or an ANSI file, or - for "
       "standard input"},
      {"a link to a device",
       [](const Board& board) { return make_link("/dev/zero", board.at("zero.ans")); }, "zero.ans",
       "zero.ans: a link to a device (/dev/zero); name the device itself, or give - for standard "
       "input"},
      {"a link to a device beside it, on the same file system",
       [](const Board& board) {
         // The node has to lie in the board itself, so that the link and its device share a file
         // system and a check that only compared file systems would miss it.
         return ::mknod(board.at("zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0 &&
                make_link("zero", board.at("zero.ans"));
       },
       "zero.ans",
       "zero.ans: a link to a device (./zero); name the device itself, or give - for standard "
       "input",
       true},
      {"a device named itself that gives more than is held", [](const Board&) { return true; },
       "/dev/zero",
       "/dev/zero: it gives more than the 16 MiB that tavok-view shows at once; give a display "
       "file or an ANSI file"},
      {"an 8 TiB sparse file",
       [](const Board& board) {
         // truncate needs a file that exists. 8LL << 40 is 8796093022208, the number in the
         // message; the file takes up next to no disk space, and the LL keeps the shift out of
         // int, where it would overflow.
         board.write("huge.ans", "");
         return ::truncate(board.at("huge.ans").c_str(), 8LL << 40) == 0;
       },
       "huge.ans",
       "huge.ans: 8796093022208 bytes, more than the 16 MiB that tavok-view shows at once; give "
       "a display file or an ANSI file"},
      {"a file just over the size held",
       [](const Board& board) {
         // 16 << 20 is 16777216, so this is one byte over the limit.
         board.write("long.ans", std::string((16 << 20) + 1, 'x'));
         return true;
       },
       "long.ans",
       "long.ans: 16777217 bytes, more than the 16 MiB that tavok-view shows at once; give a "
       "display file or an ANSI file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    // The row is passed over before anything is made, whereas a preparation that fails below
    // counts as a test failure, after which the other rows still run.
    if (c.as_root && ::geteuid() != 0) continue;
    if (!c.prepare(board)) {
      ADD_FAILURE() << "could not set up the case here";
      continue;
    }
    // Only the first list spells out its type: the element type is deduced from it, and the others
    // convert to it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{c.file}, {"--ansi", c.file}, {"--png", "out.png", c.file}}) {
      Finished run = run_program(TAVOK_VIEW_BINARY, arguments, board.path(), "", 10);
      EXPECT_EQ(run.status, 1) << arguments.front();  // not killed at the limit
      EXPECT_EQ(run.errors, "tavok-view: " + c.said + "\n");
      EXPECT_EQ(run.output, "");
      EXPECT_FALSE(board.read("out.png").has_value());
    }
  }
  // The same size is shown where it is held in full.
  Board board;
  // Exactly 16777216 bytes: the limit itself still counts as held.
  board.write("held.ans", std::string(16 << 20, 'x'));
  Finished held = run_program(TAVOK_VIEW_BINARY, {"--ansi", "held.ans"}, board.path(), "", 60);
  EXPECT_EQ(held.status, 0) << held.errors;
  // Files together are held up to the same size.
  board.write("half.ans", std::string(8 << 20, 'x'));
  // A file named twice counts twice: 8388608 + 8388608 uses up the 16777216 bytes, and held.ans is
  // then refused although it was shown alone just above.
  Finished together =
      run_program(TAVOK_VIEW_BINARY, {"half.ans", "half.ans", "held.ans"}, board.path(), "", 60);
  EXPECT_EQ(together.status, 1);
  EXPECT_EQ(together.errors,
            "tavok-view: held.ans: 16777216 bytes, more than the 16 MiB that tavok-view shows at "
            "once with the 16777216 bytes of the files before it; give a display file or an ANSI "
            "file, or fewer files at a time\n");
}

TEST(ViewInput, StandardInputNamedDashIsShownAndHeldToTheSameSize) {
  Board board;
  board.write("tavok.txt", "|15Hello there\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  ASSERT_EQ(run_tavok({"8 show.ans"}, board.path()).status, 0);
  // The shell makes the pipe, and a pipeline's status is that of its last command, so the status
  // checked is the viewer's.
  Finished piped = run_program(
      "/bin/sh", {"-c", std::string("cat show.ans | ") + TAVOK_VIEW_BINARY + " --ansi -"},
      board.path());
  EXPECT_EQ(piped.status, 0) << piped.errors;
  EXPECT_NE(piped.output.find("\x1b[0;1;37;40mHello there"), std::string::npos) << piped.output;
  // 20000000 bytes exceed the limit of 16777216. A pipe has no size to ask for beforehand, so the
  // refusal can come only while reading, and the message gives no byte count.
  Finished flood = run_program(
      "/bin/sh", {"-c", std::string("head -c 20000000 /dev/zero | ") + TAVOK_VIEW_BINARY + " -"},
      board.path());
  EXPECT_EQ(flood.status, 1);
  EXPECT_EQ(flood.errors,
            "tavok-view: standard input: it gives more than the 16 MiB that tavok-view shows at "
            "once; give a display file or an ANSI file\n");
}

TEST(ViewInput, RootInABoardOfAnotherUserReadsOnlyWhatThatUserMay) {
  SKIP_FOR_WINDOWS_BUILD("it has no root and no POSIX links");
  if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
  Board elsewhere;
  // Others may enter this directory, so what keeps the board user from the secret is the file's
  // own mode, 0600, and not the way to it.
  ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
  elsewhere.write("secret", "root's own\r\n");
  ASSERT_EQ(::chmod(elsewhere.at("secret").c_str(), 0600), 0);
  struct Case {
    std::string name;
    // The rows vary the two owners apart from each other: a link of a third user is not followed
    // whoever owns the board, while the board user's own link is followed and then fails on that
    // user's rights, even though root runs the viewer.
    unsigned board_owner;  // who owns the board, where root runs tavok-view
    Identity link_owner;   // who made the link to root's file
    std::string said;
  } cases[] = {
      {"a member's link, in the board user's board", board_user.uid, member,
       "show.ans: a symbolic link of another user, not followed"},
      {"the board user's own link", board_user.uid, board_user,
       "show.ans (" + elsewhere.at("secret") + "): permission denied"},
      {"a member's link, in a board of root's", 0, member,
       "show.ans: a symbolic link of another user, not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    ASSERT_EQ(::chown(board.path().c_str(), c.board_owner, board_user.gid), 0);
    ASSERT_EQ(::chmod(board.path().c_str(), 0775), 0);
    ASSERT_TRUE(make_link(elsewhere.at("secret"), board.at("show.ans")));
    // lchown changes the link itself. chown would follow it and hand root's file to the link's
    // owner, and the test would no longer have a secret to protect.
    ASSERT_EQ(::lchown(board.at("show.ans").c_str(), c.link_owner.uid, c.link_owner.gid), 0);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--ansi", "show.ans"}, {"--png", "out.png", "show.ans"}}) {
      Finished run = run_program(TAVOK_VIEW_BINARY, arguments, board.path(), "", 10);
      EXPECT_EQ(run.status, 1) << arguments.front();
      EXPECT_EQ(run.errors, "tavok-view: " + c.said + "\n") << arguments.front();
      EXPECT_EQ(run.output, "");
      EXPECT_FALSE(board.read("out.png").has_value());
    }
  }
}
