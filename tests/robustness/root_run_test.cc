// A run started by root takes on the identity of the board directory's owner, with that user's
// groups, or does nothing. The cases run as root and skip with a message otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "robustness/shared_host.h"
#include "support/report_pattern.h"

TEST(RootRun, RootActsAsTheOwnerOfTheBoardDirectory) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  struct Case {
    unsigned board_owner;
    unsigned made_by;  // the owner of the display file the run makes
  } cases[] = {{board_user.uid, board_user.uid}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("a board of " + std::to_string(c.board_owner));
    Board board;
    set_up_group_board(board, c.board_owner);
    Finished finished = run_as(nullptr, board);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(status_of(board.at("show.ans")).st_uid, c.made_by);
    EXPECT_EQ(status_of(board.at("tavok.pla")).st_uid, board_user.uid);
  }
  // Acting as the board's user, the run may not read what that user may not.
  Board board;
  share(board, board_user.uid);
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  ::chmod(board.at("tavok.pla").c_str(), 0600);  // root's alone
  Finished refused = run_as(nullptr, board);
  EXPECT_EQ(refused.status, 75);
  EXPECT_EQ(refused.errors,
            "tavok: " + board.at("tavok.pla") +
                ": Path/File access error: permission denied: the board's user number " +
                std::to_string(board_user.uid) +
                ", whom this run of root acts as, may not use it\n");
}

TEST(RootRun, RootTakesOnTheGroupsThatListTheBoardsUser) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // The board's user reads the list only as a member of a group that names it in the host's
  // group file. The run sees its own account files, bound over the host's in a mount
  // namespace of its own, so that the host's stay as they are.
  if (!std::filesystem::exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare is not installed";
  Board accounts;
  accounts.write("passwd",
                 "root:x:0:0::/root:/bin/sh\nboarduser:x:" + std::to_string(board_user.uid) + ":" +
                     std::to_string(board_user.gid) + "::/:/bin/sh\n");
  accounts.write("group", "root:x:0:\nlistreaders:x:20099:someone,boarduser\n");
  Board board;
  set_up_group_board(board, board_user.uid);
  ASSERT_EQ(::chown(board.at("tavok.txt").c_str(), 0, 20099), 0);
  ASSERT_EQ(::chmod(board.at("tavok.txt").c_str(), 0640), 0);
  Finished finished =
      run_program("/usr/bin/unshare",
                  {"--mount", "--propagation", "private", "sh", "-c",
                   "mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/group || exit 125\n"
                   "exec \"$3\" \"$4\"",
                   "sh", accounts.at("passwd"), accounts.at("group"), TAVOK_BINARY, "8 show.ans"},
                  board.path());
  if (finished.status == 125 || finished.errors.starts_with("unshare:")) {
    GTEST_SKIP() << "this host gives no mount namespace of its own: " << finished.errors;
  }
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
  EXPECT_EQ(status_of(board.at("show.ans")).st_uid, board_user.uid);
}

TEST(RootRun, ARootRunThatCannotBecomeTheBoardsUserDoesNothing) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // Groups, group and user refused in turn, and root taken back after all.
  for (const char* injection : {"setgroups:error=EPERM", "setgid:error=EPERM", "setuid:error=EPERM",
                                "setuid:retval=0:when=2"}) {
    SCOPED_TRACE(injection);
    Board board;
    share(board, board_user.uid);
    board.write("tavok.txt", good_list);
    board.write("tavok.pla", " 1 \r\n");
    Finished finished = run_with_injection(board, injection);
    EXPECT_EQ(finished.status, 70);
    EXPECT_TRUE(std::regex_match(finished.output, report_pattern("Permission denied")));
    EXPECT_EQ(finished.errors,
              "tavok: the current directory: Permission denied: a run of root takes on the "
              "identity of the board directory's owner, and the host refused it; run tavok as "
              "that user\n");
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
  }
}
