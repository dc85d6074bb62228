// A hostile member of a board's group (a user who may write the board's directory and its
// subdirectories) against root's runs of tavok and of the companions: each attack leaves the
// files outside the board as they were and ends with its status. The cases act as other users
// and skip with a message where the tests do not run as root.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "robustness/shared_host.h"

namespace {

// A directory of root's outside the board that an attack aims at, with one file in it that
// the board's user may write (the owner's master list, say, or its .profile).
struct Outside {
  Board place;
  Outside() {
    ::chmod(place.path().c_str(), 0755);
    place.write("secret", "the owner's own\n");
    own(place.at("secret"), board_user, 0644);
  }
  // What it holds: its names and the bytes of its file.
  std::string snapshot() const {
    std::string seen;
    for (const std::string& name : place.names())
      seen += name + ";";
    return seen + place.read("secret").value_or("(gone)");
  }
};

// Makes a symbolic link that belongs to the member.
void members_link(const std::string& target, const std::string& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
  own(link, other_member, 0);
}

// One attack: what the member plants in the board, and root's run that must not fall for it.
struct Attack {
  const char* what;
  std::function<void(const Board& board, const Outside& outside)> plant;
  bool companion;                  // tavok-list, else tavok
  std::vector<std::string> words;  // "{board}" stands for the board's path
  int status;
  const char* said;  // a part of what the run says on standard error
};

std::vector<std::string> with_board(const std::vector<std::string>& words, const Board& board) {
  std::vector<std::string> filled;
  for (std::string word : words) {
    if (auto at = word.find("{board}"); at != std::string::npos) word.replace(at, 7, board.path());
    filled.push_back(word);
  }
  return filled;
}

const char* const not_followed = "a symbolic link that belongs to another user is not followed";

// A subdirectory that the board's group may write, as boards keep their nodes' files.
void group_directory(const Board& board, const std::string& name, const Identity& owner) {
  board.make_directory(name);
  own(board.at(name), owner, 0775);
}

}  // namespace

TEST(HostileMember, RootsRunsFollowNoLinkOfTheMemberOutOfTheBoard) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  const Attack attacks[] = {
      {"the companion's -C through a link to another directory",
       [](const Board& board, const Outside& outside) {
         members_link(outside.place.path(), board.at("node2"));
       },
       true,
       {"-C", "{board}/node2", "init"},
       1,
       not_followed},
      {"init's missing directories made through a link",
       [](const Board& board, const Outside& outside) {
         members_link(outside.place.path(), board.at("nodes"));
       },
       true,
       {"-C", "{board}/nodes/node3", "init"},
       1,
       not_followed},
      {"the owner's link to its master list, moved by the member where the display goes",
       [](const Board& board, const Outside& outside) {
         group_directory(board, "misc", board_user);
         ASSERT_EQ(::symlink(outside.place.at("secret").c_str(), board.at("misc/show.ans").c_str()),
                   0);
         own(board.at("misc/show.ans"), board_user, 0);
       },
       false,
       {"8 misc/show.ans"},
       75,
       "where other users can move it"},
      {"a hard link to root's link (made where fs.protected_hardlinks is 0)",
       [](const Board& board, const Outside& outside) {
         // Made by root here: the state is the same as the member's `ln -P`, and the host's
         // setting for every other user stays as it is.
         ASSERT_EQ(
             ::symlink(outside.place.at("secret").c_str(), outside.place.at("root's link").c_str()),
             0);
         ASSERT_EQ(::linkat(AT_FDCWD, outside.place.at("root's link").c_str(), AT_FDCWD,
                            board.at("show.ans").c_str(), 0),
                   0);
       },
       false,
       {"8 show.ans"},
       75,
       not_followed},
      {"a hard link to the owner's file in a directory the run cannot make files in",
       [](const Board& board, const Outside& outside) {
         board.make_directory("misc");
         own(board.at("misc"), other_member, 0755);
         ASSERT_EQ(::link(outside.place.at("secret").c_str(), board.at("misc/show.ans").c_str()),
                   0);
       },
       false,
       {"8 misc/show.ans"},
       75,
       "other names (hard links)"},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.what);
    Outside outside;
    Board board;
    set_up_group_board(board, board_user.uid);
    attack.plant(board, outside);
    const std::string before = outside.snapshot();
    std::vector<std::string> words = with_board(attack.words, board);
    Finished run = attack.companion ? run_program(TAVOK_LIST_BINARY, words, board.path(), "", 20)
                                    : run_program(TAVOK_BINARY, words, board.path(), "", 20);
    EXPECT_EQ(run.status, attack.status) << run.errors;
    EXPECT_NE(run.errors.find(attack.said), std::string::npos) << run.errors;
    EXPECT_EQ(outside.snapshot(), before);
  }
}

TEST(HostileMember, AMembersTwinNeverShadowsTheOwnersFile) {
  SKIP_FOR_WINDOWS_BUILD("other users and owners are the POSIX host's");
  NEEDS_ROOT();
  // A sticky board: the member cannot change the owner's files, only add names of its own.
  Board board;
  set_up_group_board(board, board_user.uid);
  ::chmod(board.path().c_str(), 01775);
  board.write("TAVOK.TXT", "the member's words\r\nEnd\r\n");
  own(board.at("TAVOK.TXT"), other_member, 0664);
  for (const Identity* runner : {static_cast<const Identity*>(nullptr), &board_user}) {
    SCOPED_TRACE(runner == nullptr ? "root" : "the board's user");
    board.write("tavok.pla", " 1 \r\n");
    Finished run = run_as(runner, board);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::string display = board.read("show.ans").value_or("");
    EXPECT_NE(display.find("first"), std::string::npos);
    EXPECT_EQ(display.find("member"), std::string::npos);
  }
}
