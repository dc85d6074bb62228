// Symbolic and hard links on a board's way that another user may have planted: each is followed
// only where it belongs to the user running tavok or to root, and no link leads a run out of
// the board. The cases that act as other users run as root and skip with a message otherwise.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "robustness/shared_host.h"
#include "support/display_bytes.h"
#include "support/report_pattern.h"

TEST(Links, ALinkOfAnotherUserIsNeverFollowed) {
  SKIP_FOR_WINDOWS_BUILD(
      "wine follows a POSIX link unseen, and the Windows host has no owners of links");
  NEEDS_ROOT();
  struct Case {
    const char* planted;     // the board file the link stands in for
    Identity link_owner;     // who made the link
    unsigned board_owner;    // whose the board directory is
    const Identity* runner;  // none: root
  } cases[] = {
      {"tavok.txt", other_member, 0, nullptr},
      {"tavok.pla", other_member, 0, nullptr},
      {"show.ans", other_member, 0, nullptr},
      // Root acts as the board's user, whom the member's link does not belong to either.
      {"tavok.pla", other_member, board_user.uid, nullptr},
      // The owner of the directory is no one the runner trusts.
      {"show.ans", board_user, board_user.uid, &other_member},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.planted) + ", link of " + std::to_string(c.link_owner.uid) +
                 ", board of " + std::to_string(c.board_owner));
    Board board;
    Board elsewhere;
    set_up_group_board(board, c.board_owner);
    const std::string secret = "root's secret\r\nEnd\r\n";
    elsewhere.write("secret", secret);
    ::chmod(elsewhere.at("secret").c_str(), 0600);
    std::filesystem::remove(board.at(c.planted));
    ASSERT_EQ(::symlink(elsewhere.at("secret").c_str(), board.at(c.planted).c_str()), 0);
    own(board.at(c.planted), c.link_owner, 0);

    Finished finished = run_as(c.runner, board);
    EXPECT_EQ(finished.status, 75) << finished.output;
    EXPECT_TRUE(std::regex_match(finished.output, report_pattern("Path/File access error")));
    EXPECT_EQ(finished.errors,
              "tavok: " + board.at(c.planted) +
                  ": Path/File access error: a symbolic link that belongs to another user is not "
                  "followed (only links of this user or of root are); put the file or directory "
                  "itself in its place, or let the board's user own the link (chown -h)\n");
    EXPECT_EQ(elsewhere.read("secret"), secret);
    EXPECT_TRUE(S_ISLNK(status_of(board.at(c.planted)).st_mode));
    if (std::string(c.planted) != "show.ans") {
      EXPECT_EQ(board.read("show.ans"), std::nullopt);
    }
  }
}

TEST(Links, AHardLinkInABoardOthersWriteIsNeverWrittenThrough) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // On a host that lets any user link any file (fs.protected_hardlinks=0) a member can put a
  // hard link to a file of the runner's in place of a board file. Root makes the link here as
  // the member could there; the file linked to must keep its bytes.
  struct Case {
    const char* planted;
    unsigned board_owner;  // root runs as this user
  } cases[] = {{"show.ans", 0},
               {"tavok.pla", 0},
               {"show.ans", board_user.uid},
               {"tavok.pla", board_user.uid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.planted) + ", board of " + std::to_string(c.board_owner));
    Board board;
    Board elsewhere;
    set_up_group_board(board, c.board_owner);
    const std::string secret = " 9 \r\nthe runner's own\r\n";
    elsewhere.write("secret", secret);
    own(elsewhere.at("secret"), Identity{c.board_owner, 0}, 0600);
    std::filesystem::remove(board.at(c.planted));
    ASSERT_EQ(::link(elsewhere.at("secret").c_str(), board.at(c.planted).c_str()), 0);

    Finished finished = run_as(nullptr, board);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(elsewhere.read("secret"), secret);
    EXPECT_NE(board.read(c.planted), secret);
  }
}

TEST(Links, ALinkOfTheRunnerOrOfRootIsFollowedAndKept) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  struct Case {
    const char* name;
    const Identity* runner;
    Identity link_owner;
  } cases[] = {
      {"the runner's own link", &other_member, other_member},
      {"a link of root", &other_member, Identity{0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    share(board, board_user.uid);
    // Sticky, so that no other member can move the links that the run writes through.
    ::chmod(board.path().c_str(), 01775);
    board.make_directory("data");
    ::chown(board.at("data").c_str(), board_user.uid, board_user.gid);
    ::chmod(board.at("data").c_str(), 0775);
    board.write("tavok.txt", good_list);
    board.write("data/position", " 1 \r\n");
    board.write("data/show.ans", "old");
    own(board.at("tavok.txt"), board_user, 0664);
    own(board.at("data/position"), board_user, 0664);
    own(board.at("data/show.ans"), board_user, 0664);
    ASSERT_EQ(::symlink("data/position", board.at("tavok.pla").c_str()), 0);
    ASSERT_EQ(::symlink("data/show.ans", board.at("show.ans").c_str()), 0);
    own(board.at("tavok.pla"), c.link_owner, 0);
    own(board.at("show.ans"), c.link_owner, 0);

    Finished finished = run_as(c.runner, board);
    EXPECT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(board.read("data/position"), " 2 \r\n");
    EXPECT_EQ(board.read("data/show.ans"), expected_display(padded("first")));
    EXPECT_TRUE(S_ISLNK(status_of(board.at("tavok.pla")).st_mode));
    EXPECT_TRUE(S_ISLNK(status_of(board.at("show.ans")).st_mode));
  }
}

TEST(Links, ALinksTextIsWalkedAsTheHostWouldWalkIt) {
  SKIP_FOR_WINDOWS_BUILD("symbolic links are the POSIX host's");
  // Empty and "." components, "..", a text that names the root alone: the display is written
  // where the host itself would lead the name.
  struct Case {
    std::string text;     // of the link `out`
    std::string display;  // the display named to the run, under the board
  };
  Board board;
  const std::string data = board.at("data");
  const Case cases[] = {
      {"data//show.ans", "out"},         {"./data/./show.ans", "out"},
      {"data/../data/show.ans", "out"},  {"/" + data + "//./show.ans", "out"},
      {"/", "out" + data + "/show.ans"}, {"//.", "out" + data + "/show.ans"},
  };
  board.write("tavok.txt", good_list);
  board.make_directory("data");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    board.write("tavok.pla", " 1 \r\n");
    board.write("data/show.ans", "old");
    std::filesystem::remove(board.at("out"));
    ASSERT_EQ(::symlink(c.text.c_str(), board.at("out").c_str()), 0);
    Finished finished = run_as(nullptr, board, "8 " + c.display);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(board.read("data/show.ans"), expected_display(padded("first")));
    EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
  }
}

TEST(Links, ADirectoryOnTheWayIsFollowedOnlyAsATrustedLink) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  const Identity root{0, 0};
  struct Case {
    const char* name;
    bool planted_directory;  // a directory of the member's own, holding the member's link
    Identity link_owner;     // else misc is a link to a directory elsewhere, of this owner
    const Identity* runner;  // none: root
    int status;
    const char* refused_at;    // the name the stderr line gives, under the board
    bool search_only = false;  // the directory elsewhere is root's, and may only be searched
  } cases[] = {
      {"a member's directory holding a member's link", true, other_member, nullptr, 75,
       "misc/show.ans"},
      {"a member's link in place of the directory", false, other_member, nullptr, 75, "misc"},
      {"the board user's link, root acting as that user", false, board_user, nullptr, 0, ""},
      {"root's link, a member running", false, root, &other_member, 0, ""},
      {"the runner's link to a directory it may only search", false, board_user, &board_user, 0, "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    Board elsewhere;
    set_up_group_board(board, board_user.uid);
    share(elsewhere, board_user.uid);
    elsewhere.write("secret", "root's own\r\n");
    ::chmod(elsewhere.at("secret").c_str(), 0600);
    if (c.search_only) {
      elsewhere.write("show.ans", "old");  // written in place: the directory takes no new file
      ::chmod(elsewhere.at("show.ans").c_str(), 0666);
      ASSERT_EQ(::chown(elsewhere.path().c_str(), 0, 0), 0);
      ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0711), 0);
    }
    if (c.planted_directory) {
      // mv misc misc.old && mkdir misc && ln -s SECRET misc/show.ans, as the member
      board.make_directory("misc");
      own(board.at("misc"), other_member, 0775);
      ASSERT_EQ(::symlink(elsewhere.at("secret").c_str(), board.at("misc/show.ans").c_str()), 0);
      own(board.at("misc/show.ans"), other_member, 0);
    } else {
      ASSERT_EQ(::symlink(elsewhere.path().c_str(), board.at("misc").c_str()), 0);
      own(board.at("misc"), c.link_owner, 0);
    }

    Finished finished = run_as(c.runner, board, "8 misc/show.ans");
    EXPECT_EQ(finished.status, c.status) << finished.errors;
    EXPECT_EQ(read_file(elsewhere.at("secret")), "root's own\r\n");
    if (c.status == 0) {
      EXPECT_EQ(finished.errors, "");
      EXPECT_EQ(elsewhere.read("show.ans"), expected_display(padded("first")));
      EXPECT_EQ(elsewhere.names(), (std::vector<std::string>{"secret", "show.ans"}));
    } else {
      EXPECT_EQ(finished.errors,
                "tavok: " + board.at(c.refused_at) +
                    ": Path/File access error: a symbolic link that belongs to another user is "
                    "not followed (only links of this user or of root are); put the file or "
                    "directory itself in its place, or let the board's user own the link "
                    "(chown -h)\n");
      EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"secret"});
    }
    EXPECT_TRUE(
        S_ISLNK(status_of(board.at(c.planted_directory ? "misc/show.ans" : "misc")).st_mode));
  }
}

TEST(Links, ALinkSwappedDuringTheRunsNeverLeadsOutOfTheBoard) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // A board of root's, group-writable: root runs as root. Its position file is root's link
  // into a directory of root's; a member swaps a link of its own with that link, and another
  // with the directory, as fast as it can while root runs.
  Board board;
  Board elsewhere;
  share(board, 0);
  board.write("tavok.txt", good_list);
  board.make_directory("data");
  board.write("data/position", " 1 \r\n");
  ASSERT_EQ(::symlink("data/position", board.at("tavok.pla").c_str()), 0);
  elsewhere.write("position", "root's own\r\n");
  ::chmod(elsewhere.at("position").c_str(), 0600);
  ::chmod(elsewhere.path().c_str(), 0755);
  ASSERT_EQ(::symlink(elsewhere.at("position").c_str(), board.at("swap.pla").c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), board.at("swap.dir").c_str()), 0);
  own(board.at("swap.pla"), other_member, 0);
  own(board.at("swap.dir"), other_member, 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  pid_t racer = ::fork();
  if (racer == 0) {
    if (::setgid(other_member.gid) != 0 || ::setuid(other_member.uid) != 0) ::_exit(126);
    int swaps = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      const char* pair[2][2] = {{"swap.pla", "tavok.pla"}, {"swap.dir", "data"}};
      const char* const* names = pair[swaps++ % 2];
      ::renameat2(AT_FDCWD, (board.path() + "/" + names[0]).c_str(), AT_FDCWD,
                  (board.path() + "/" + names[1]).c_str(), RENAME_EXCHANGE);
    }
    ::_exit(swaps > 0 ? 0 : 1);
  }
  std::map<int, int> statuses;
  while (std::chrono::steady_clock::now() < deadline)
    ++statuses[run_as(nullptr, board, "8 show.ans", 5).status];
  int raced = 0;
  ::waitpid(racer, &raced, 0);
  EXPECT_TRUE(WIFEXITED(raced) && WEXITSTATUS(raced) == 0) << raced;

  std::string summary;
  for (const auto& [status, count] : statuses)
    summary += " status " + std::to_string(status) + ": " + std::to_string(count) + ";";
  std::printf("runs while links were swapped:%s\n", summary.c_str());
  for (const auto& [status, count] : statuses)
    // 70: a host that reads a link by name saw it change while it read it.
    EXPECT_TRUE(status == 0 || status == 75 || status == 76 || status == 53 || status == 70)
        << summary;
  EXPECT_EQ(read_file(elsewhere.at("position")), "root's own\r\n");
  EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"position"});
}

TEST(Links, LinkLoopsAndLongChainsAreNamedAsSuch) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    const char* cause;
  } cases[] = {
      {"a link to itself",
       {{"loop.ans", "loop.ans"}},
       "its symbolic links lead round in a loop; point the link at the file itself"},
      {"two links in a ring",
       {{"loop.ans", "ring.ans"}, {"ring.ans", "loop.ans"}},
       "its symbolic links lead round in a loop; point the link at the file itself"},
      {"a chain of 41", {}, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.write("tavok.txt", good_list);
    board.write("tavok.pla", " 1 \r\n");
    std::string refused = board.at("loop.ans");
    if (c.cause == nullptr) {
      for (int i = 0; i <= 40; ++i) {
        std::string from = i == 0 ? "loop.ans" : "c" + std::to_string(i);
        c.links.push_back({from, "c" + std::to_string(i + 1)});
      }
      board.write("c41", "");
      refused = board.at("c40");
      c.cause =
          "more symbolic links lead to it than the host follows; point the first link at the "
          "file itself";
    }
    for (const auto& [from, to] : c.links)
      ASSERT_EQ(::symlink(to.c_str(), board.at(from).c_str()), 0);
    Finished finished = run_as(nullptr, board, "8 loop.ans");
    EXPECT_EQ(finished.status, 75);
    EXPECT_EQ(finished.errors, "tavok: " + refused + ": Path/File access error: " + c.cause + "\n");
  }
}
