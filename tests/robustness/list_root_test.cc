// tavok-list run by root on a board of another user's: it acts as that user, as tavok does,
// so that every file it makes is the board's; and a member's links and hard links where a
// backup could go are never written through. The cases act as other users and skip with a
// message where the tests do not run as root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "robustness/shared_host.h"

namespace {

Finished list_tool(const std::vector<std::string>& arguments, const Board& board) {
  return run_program(TAVOK_LIST_BINARY, arguments, board.path(), "", 20);
}

// The user that owns each of the paths, in order.
std::vector<unsigned> owners_of(const Board& board, const std::vector<std::string>& names) {
  std::vector<unsigned> owners;
  for (const std::string& name : names)
    owners.push_back(status_of(board.at(name)).st_uid);
  return owners;
}

}  // namespace

TEST(ListRoot, RootsRunMakesTheBoardsFilesAsTheBoardsUser) {
  SKIP_FOR_WINDOWS_BUILD("other users and owners are the POSIX host's");
  NEEDS_ROOT();
  struct Case {
    const char* what;
    unsigned board_owner;            // of the board's directory, the one -C names or above it
    std::vector<std::string> words;  // "{board}" stands for the board's path
    std::vector<std::string> made;   // the files and directories the run makes
  } cases[] = {
      {"fix in the board", board_user.uid, {"fix"}, {"tavok.txt", "tavok.bak", "tavok.pla"}},
      {"init through -C, its missing directories made",
       board_user.uid,
       {"-C", "{board}/nodes/node1", "init"},
       {"nodes", "nodes/node1", "nodes/node1/tavok.txt", "nodes/node1/tavok.pla"}},
      {"a board of root's own", 0, {"fix"}, {"tavok.txt", "tavok.bak", "tavok.pla"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    share(board, c.board_owner);
    board.write("tavok.txt", "first\nEnd\n");  // LF line ends: fix replaces the list
    own(board.at("tavok.txt"), c.board_owner == 0 ? Identity{0, 0} : board_user, 0664);
    std::vector<std::string> words;
    for (std::string word : c.words) {
      if (word.starts_with("{board}")) word.replace(0, 7, board.path());
      words.push_back(word);
    }
    Finished run = list_tool(words, board);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(owners_of(board, c.made), std::vector<unsigned>(c.made.size(), c.board_owner));
  }
}

TEST(ListRoot, AMembersLinksWhereABackupCouldGoAreNeverWrittenThrough) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  Board outside;
  ::chmod(outside.path().c_str(), 0755);
  outside.write("secret", "the owner's own\n");
  own(outside.at("secret"), board_user, 0644);
  Board board;
  set_up_group_board(board, board_user.uid);
  board.write("tavok.txt", "first\nEnd\n");
  own(board.at("tavok.txt"), board_user, 0664);
  // The member's symbolic link as the first backup, and a hard link to the owner's file as
  // the second (made by root here: the same state as the member's where protected_hardlinks
  // is 0).
  ASSERT_EQ(::symlink(outside.at("secret").c_str(), board.at("tavok.bak").c_str()), 0);
  own(board.at("tavok.bak"), other_member, 0);
  ASSERT_EQ(::link(outside.at("secret").c_str(), board.at("tavok.bak.2").c_str()), 0);
  Finished fixed = list_tool({"fix"}, board);
  EXPECT_EQ(fixed.status, 0) << fixed.errors;
  EXPECT_NE(fixed.output.find("tavok.bak.3: the list as it was\n"), std::string::npos)
      << fixed.output;
  EXPECT_EQ(board.read("tavok.bak.3"), "first\nEnd\n");
  EXPECT_EQ(outside.read("secret"), "the owner's own\n");
  EXPECT_EQ(outside.names(), std::vector<std::string>{"secret"});
  EXPECT_EQ(status_of(board.at("tavok.bak.3")).st_uid, board_user.uid);
}

TEST(ListRoot, AMembersFileOfABackupsNameIsNoBackupOfTheBoards) {
  SKIP_FOR_WINDOWS_BUILD("other users and owners are the POSIX host's");
  NEEDS_ROOT();
  // A member's empty file far up the numbering would make root's next backup the newest, and
  // the board's own backups five or more below it would be removed as old.
  for (const char* planted : {"tavok.bak.7", "tavok.bak.999999999"}) {
    SCOPED_TRACE(planted);
    Board board;
    set_up_group_board(board, board_user.uid);
    ASSERT_EQ(::chmod(board.path().c_str(), 03775), 0);  // sticky: each removes only its own
    for (const char* backup : {"tavok.bak", "tavok.bak.2"}) {
      board.write(backup, std::string(backup) + "\r\nEnd\r\n");
      own(board.at(backup), board_user, 0664);
    }
    board.write(planted, "");
    own(board.at(planted), other_member, 0664);
    Finished removed = list_tool({"remove", "1"}, board);
    ASSERT_EQ(removed.status, 0) << removed.errors;
    EXPECT_NE(removed.output.find("tavok.bak.3: the list as it was\n"), std::string::npos)
        << removed.output;
    EXPECT_EQ(board.read("tavok.bak.3"), good_list);
    for (const char* backup : {"tavok.bak", "tavok.bak.2"})
      EXPECT_EQ(board.read(backup), std::string(backup) + "\r\nEnd\r\n");
    EXPECT_EQ(board.read(planted), "");
    // With the list gone, check names the board's newest backup, not the member's file.
    ASSERT_EQ(::unlink(board.at("tavok.txt").c_str()), 0);
    Finished checked = list_tool({"check"}, board);
    EXPECT_NE(checked.output.find("(tavok.bak.3 holds the list as it was before the last change)"),
              std::string::npos)
        << checked.output;
  }
}

TEST(ListRoot, ABackupHasTheListsGroupPermissionBitsAndAccessList) {
  SKIP_FOR_WINDOWS_BUILD("owners, groups and access lists are the POSIX host's");
  NEEDS_ROOT();
  struct Case {
    const char* what;
    mode_t mode;
    const char* access;  // for setfacl -m, or empty
  } cases[] = {
      {"a list its user alone reads", 0600, ""},
      {"a list the group reads", 0640, ""},
      {"a list one other member reads", 0600, "u:%u:r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up_group_board(board, board_user.uid);
    own(board.at("tavok.txt"), board_user, c.mode);
    if (*c.access != '\0') {
      char entry[64];
      std::snprintf(entry, sizeof entry, c.access, other_member.uid);
      Finished set = run_program("/usr/bin/setfacl", {"-m", entry, "tavok.txt"}, board.path());
      if (set.status != 0) GTEST_SKIP() << "setfacl refused: " << set.errors;
    }
    struct stat list = status_of(board.at("tavok.txt"));
    std::string access = access_list_of(board.at("tavok.txt"));
    Finished removed = list_tool({"remove", "1"}, board);
    ASSERT_EQ(removed.status, 0) << removed.errors;
    struct stat backup = status_of(board.at("tavok.bak"));
    EXPECT_EQ(backup.st_uid, list.st_uid);
    EXPECT_EQ(backup.st_gid, list.st_gid);
    EXPECT_EQ(backup.st_mode & 07777, list.st_mode & 07777);
    EXPECT_EQ(access_list_of(board.at("tavok.bak")), access);
  }
}
