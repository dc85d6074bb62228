// tavok-list edit on a shared host: the editor, run as the board's user, is handed a path
// that no other user can turn towards another of that user's files. Every directory and link
// on the way to the private directory must be the user's or root's, and writable by no one
// else (a sticky one of root's aside); an edit with one that fails is refused before anything
// is written. The cases act as other users and skip where the tests do not run as root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "robustness/shared_host.h"

namespace {

// tavok-list edit run by root in the board, so as its user, with HOME the board.
Finished edit_as_board_user(const Board& board, const std::string& editor,
                            const std::string& state_home = "") {
  std::vector<std::string> words{
      "-u", "VISUAL", "-u", "XDG_STATE_HOME", "HOME=" + board.path(), "EDITOR=" + editor};
  if (!state_home.empty()) words.push_back("XDG_STATE_HOME=" + state_home);
  words.insert(words.end(), {TAVOK_LIST_BINARY, "edit"});
  return run_program("/usr/bin/env", words, board.path(), "", 30);
}

Finished as_member(const Board& board, const std::string& script) {
  return run_program_as(other_member, "/bin/sh", {"-c", script}, board.path(), 20);
}

const std::string swap_advice =
    ", who could put a link to any of this user's files in place of "
    "the copy the editor writes: ";
const std::string elsewhere =
    "set XDG_STATE_HOME to a directory of this user's own that no one else may write";

}  // namespace

TEST(ListEditPrivate, AMemberCannotTurnTheEditorOnTheBoardUsersOwnFiles) {
  SKIP_FOR_WINDOWS_BUILD("other users and owners are the POSIX host's");
  NEEDS_ROOT();
  Board board;
  set_up_group_board(board, board_user.uid);
  ASSERT_EQ(::chmod(board.path().c_str(), 02775), 0);
  std::filesystem::create_directory(board.at(".ssh"));
  own(board.at(".ssh"), board_user, 0700);
  const std::string keys = "ssh-ed25519 AAAAC3 user@board\n";
  board.write(".ssh/authorized_keys", keys);
  own(board.at(".ssh/authorized_keys"), board_user, 0600);
  ASSERT_EQ(as_member(board, "mkdir -p .local/state && chmod 777 .local/state").status, 0);
  // The editor tells the copy's name, waits for the member's swap, and writes the copy.
  Board tools;
  tools.write("editor", "#!/bin/sh\nbasename \"$1\" > " + board.at(".name") +
                            "\ni=0\nwhile [ ! -e " + board.at(".swapped") +
                            " ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n"
                            "echo 'ssh-ed25519 AAAAC3 member@board' >> \"$1\"\n");
  ASSERT_EQ(::chmod(tools.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tools.at("editor").c_str(), 0755), 0);
  std::future<Finished> editing =
      std::async(std::launch::async, [&] { return edit_as_board_user(board, tools.at("editor")); });
  for (int i = 0; i < 300 && !board.read(".name") &&
                  editing.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
       ++i) {
  }
  if (std::optional<std::string> name = board.read(".name")) {
    name->pop_back();
    as_member(board, "cd .local/state && mv tavok-list old && mkdir tavok-list && ln -s " +
                         board.at(".ssh/authorized_keys") + " tavok-list/" + *name);
    board.write(".swapped", "");
  }
  Finished refused = editing.get();
  EXPECT_EQ(board.read(".ssh/authorized_keys"), keys);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors, "tavok-list: no place for the copy to edit: " + board.path() +
                                " may be written by others than its owner (mode 2775)" +
                                swap_advice + "make it writable by its owner alone, chmod g-w " +
                                board.path() + ", or " + elsewhere + "; nothing was changed\n");
  EXPECT_FALSE(std::filesystem::exists(board.at(".local/state/tavok-list")));
  // With the board's home the user's alone to write, each directory and link on the way is
  // checked in turn, and a place of the user's own lets the edit through.
  ASSERT_EQ(::chmod(board.path().c_str(), 02755), 0);
  std::filesystem::create_directory(board.at("mine"));
  own(board.at("mine"), board_user, 0700);
  for (const char* link : {"my-link", "their-link", "my-link-to-theirs"}) {
    std::filesystem::create_symlink(
        link == std::string("my-link-to-theirs") ? ".local/state" : "mine", board.at(link));
    own(board.at(link), link == std::string("their-link") ? other_member : board_user, 0);
  }
  const std::string theirs =
      board.at(".local") + " belongs to user 20002" + swap_advice + elsewhere;
  struct Case {
    std::string state_home;  // XDG_STATE_HOME, or empty for ~/.local/state
    std::string problem;     // what stands after "no place for the copy to edit: ", or empty
  } cases[] = {
      {"", theirs},
      {board.at("mine"), ""},
      {board.at("my-link"), ""},
      {board.at("their-link"), board.at("their-link") + " is a link of user 20002's; " + elsewhere},
      {board.at("my-link-to-theirs"), theirs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state_home);
    Finished run = edit_as_board_user(board, "true", c.state_home);
    EXPECT_EQ(run.errors, c.problem.empty() ? ""
                                            : "tavok-list: no place for the copy to edit: " +
                                                  c.problem + "; nothing was changed\n");
    EXPECT_EQ(run.status, c.problem.empty() ? 0 : 1);
  }
  EXPECT_EQ(board.read(".ssh/authorized_keys"), keys);
}
