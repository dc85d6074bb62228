// A board shared by its group: members taking turns keep its files' group, modes and access
// list, a directory that takes no new file is written in place or named, and a new file is
// its owner's alone until it has its final modes. The cases that act as other users run as
// root and skip with a message otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "robustness/shared_host.h"
#include "support/display_bytes.h"
#include "support/report_pattern.h"

TEST(GroupBoard, AGroupBoardTakenInTurnsKeepsItsGroupModeAndAccessList) {
  SKIP_FOR_WINDOWS_BUILD(
      "wine runs only as the owner of its prefix, not as the board's other users");
  NEEDS_ROOT();
  Board board;
  share(board, board_user.uid);
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "");
  for (const char* name : {"tavok.txt", "tavok.pla", "show.ans"})
    own(board.at(name), board_user, 0660);
  // One more user may read the position file through its access list.
  Finished acl =
      run_program("/usr/bin/setfacl", {"-m", "u:20003:r", board.at("tavok.pla")}, board.path());
  // New files in the board inherit another list, which the position file's must replace.
  Finished inherited =
      run_program("/usr/bin/setfacl", {"-d", "-m", "u:20002:rw", board.path()}, board.path());
  bool with_access_list = acl.status == 0 && inherited.status == 0;
  std::string access_list = access_list_of(board.at("tavok.pla"));
  mode_t position_mode = status_of(board.at("tavok.pla")).st_mode & 07777;

  const Identity* turns[] = {&other_member, &board_user, &other_member, &board_user};
  int turn = 0;
  for (const Identity* runner : turns) {
    SCOPED_TRACE("turn " + std::to_string(++turn));
    Finished finished = run_as(runner, board);
    ASSERT_EQ(finished.status, 0) << finished.output;
    for (const char* name : {"tavok.pla", "show.ans"}) {
      struct stat status = status_of(board.at(name));
      EXPECT_EQ(status.st_gid, board_user.gid) << name;
      EXPECT_EQ(status.st_mode & 07777, std::string(name) == "show.ans" ? 0660u : position_mode)
          << name;
    }
    if (with_access_list) {
      EXPECT_EQ(access_list_of(board.at("tavok.pla")), access_list);
    }
  }
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");  // 1, 2, credit, 1, 2
  if (!with_access_list) std::printf("setfacl is missing: the access list was not tried\n");
}

TEST(GroupBoard, ADirectoryThatTakesNoNewFileIsWrittenInPlaceOrNamed) {
  SKIP_FOR_WINDOWS_BUILD(
      "wine runs only as the owner of its prefix, not as the board's other users");
  NEEDS_ROOT();
  // The board's directory belongs to root and only the files grant the group write access.
  Board board;
  ::chmod(board.path().c_str(), 0755);
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  board.write("old.ans", "an older and longer display file than the new one will be");
  for (const char* name : {"tavok.pla", "old.ans"})
    own(board.at(name), Identity{0, board_user.gid}, 0664);
  Finished written = run_as(&other_member, board, "8 old.ans");
  EXPECT_EQ(written.status, 0) << written.errors;
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
  EXPECT_EQ(board.read("old.ans"), expected_display(padded("first")));
  EXPECT_EQ(status_of(board.at("tavok.pla")).st_uid, 0u);  // the same file, written over

  Finished refused = run_as(&other_member, board, "8 new.ans");
  EXPECT_EQ(refused.status, 75);
  EXPECT_EQ(refused.errors,
            diagnostic(board.at("new.ans"), "Path/File access error",
                       "permission denied: this user may not make files in " + board.path() +
                           "; give the board's user write access to it"));
  EXPECT_EQ(board.read("tavok.pla"), " 3 \r\n");
}

TEST(GroupBoard, ANewFileIsItsOwnersAloneUntilItHasItsFinalModes) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // Under umask 0 a new file made with the ordinary mode could be opened by anyone before its
  // owner and mode were set, and written through after the rename. Each new file of the run
  // is made 0600 and has its mode set before its first byte.
  Board board;
  set_up_board(board);
  board.write("show.ans", "old");
  ::chmod(board.at("tavok.pla").c_str(), 0664);
  Finished traced = run_program("/bin/sh",
                                {"-c",
                                 "umask 0; exec \"$0\" -qq -o trace -E ASAN_OPTIONS=detect_leaks=0 "
                                 "-e trace=openat,fchmod,write \"$1\" '8 show.ans'",
                                 strace_path(), TAVOK_BINARY},
                                board.path());
  ASSERT_EQ(traced.status, 0) << traced.errors;
  std::istringstream trace(board.read("trace").value_or(""));
  static const std::regex created(
      R"(openat\(.*"\.tavok-[^"]*", [^)]*O_CREAT[^)]*, (0[0-7]+)\) = (\d+))");
  std::map<std::string, bool> moded;  // descriptor of a new file: its mode was set
  int made = 0;
  for (std::string line; std::getline(trace, line);) {
    std::smatch match;
    if (std::regex_search(line, match, created)) {
      ++made;
      EXPECT_EQ(match[1].str(), "0600") << line;
      moded[match[2].str()] = false;
      continue;
    }
    for (auto& [descriptor, set] : moded) {
      if (line.rfind("fchmod(" + descriptor + ",", 0) == 0) set = true;
      if (line.rfind("write(" + descriptor + ",", 0) == 0) {
        EXPECT_TRUE(set) << line;
      }
    }
  }
  EXPECT_EQ(made, 2);  // the position file's and the display file's
  EXPECT_EQ(status_of(board.at("tavok.pla")).st_mode & 07777, 0664u);
  EXPECT_EQ(status_of(board.at("show.ans")).st_mode & 07777, 0644u);
}

TEST(GroupBoard, ADirectoryThatMayOnlyBeSearchedIsNamedWhereItMustBeListed) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // The files are found by their own spellings without a listing; a name spelled otherwise
  // needs the listing, which this user may not read.
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "old");
  for (const char* name : {"tavok.txt", "tavok.pla", "show.ans"})
    ::chmod(board.at(name).c_str(), 0666);
  ::chmod(board.path().c_str(), 0711);
  Finished found = run_as(&other_member, board, "8 show.ans");
  EXPECT_EQ(found.status, 0) << found.errors;
  EXPECT_EQ(board.read("show.ans"), expected_display(padded("first")));
  Finished listed = run_as(&other_member, board, "8 Other.ans");
  EXPECT_EQ(listed.status, 75);
  EXPECT_EQ(listed.errors,
            "tavok: " + board.path() +
                ": Path/File access error: permission denied: this user may not look into a "
                "directory on its path\n");
}
