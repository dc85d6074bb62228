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
  // Directories of the board user's, of root's and of the member's, by mode.
  struct Made {
    const char* name;
    const Identity* owner;
    mode_t mode;
  } made[] = {{"mine", &board_user, 0700},
              {"group-writable", &board_user, 0770},
              {"others-writable", &board_user, 0757},
              {"all-writable", &board_user, 0777},
              {"my-sticky", &board_user, 01777},
              {"roots-sticky", nullptr, 01777},
              {"roots-open", nullptr, 0777},
              {"roots-closed", nullptr, 0755},
              {"theirs", &other_member, 0700}};
  const Identity root{0, 0};
  for (const Made& m : made) {
    std::filesystem::create_directory(board.at(m.name));
    own(board.at(m.name), m.owner != nullptr ? *m.owner : root, m.mode);
  }
  // A state directory of root's is passed over like another user's: root's are met on the way.
  for (const char* name : {"roots-sticky/mine", "roots-open/mine"}) {
    std::filesystem::create_directory(board.at(name));
    own(board.at(name), board_user, 0700);
  }
  const std::string mine = board.at("mine");
  for (const char* link : {"my-link", "their-link", "my-link-to-theirs", "my-absolute-link"}) {
    std::filesystem::create_symlink(link == std::string("my-link-to-theirs")  ? ".local/state"
                                    : link == std::string("my-absolute-link") ? mine
                                                                              : "mine",
                                    board.at(link));
    own(board.at(link), link == std::string("their-link") ? other_member : board_user, 0);
  }
  // A loop, and a chain of as many links as the kernel follows in one path.
  std::filesystem::create_symlink("loop", board.at("loop"));
  own(board.at("loop"), board_user, 0);
  for (int hop = 1; hop <= 40; ++hop) {
    std::string link = board.at("hop" + std::to_string(hop));
    std::filesystem::create_symlink(hop == 40 ? "mine" : "hop" + std::to_string(hop + 1), link);
    own(link, board_user, 0);
  }
  const std::string theirs =
      board.at(".local") + " belongs to user 20002" + swap_advice + elsewhere;
  auto writable = [&](const std::string& name, const char* mode, const char* who) {
    return board.at(name) + " may be written by others than its owner (mode " + mode + ")" +
           swap_advice + "make it writable by its owner alone, chmod " + who + "-w " +
           board.at(name) + ", or " + elsewhere;
  };
  struct Case {
    std::string state_home;  // XDG_STATE_HOME, or empty for ~/.local/state
    std::string problem;     // what stands after "no place for the copy to edit: ", or empty
  } cases[] = {
      {"", theirs},
      {mine, ""},
      {mine + "/../mine/.", ""},
      {board.at("my-link"), ""},
      {board.at("my-absolute-link"), ""},
      {board.at("their-link"), board.at("their-link") + " is a link of user 20002's; " + elsewhere},
      {board.at("my-link-to-theirs"), theirs},
      {board.at("hop1"), ""},
      {board.at("loop"),
       board.at("loop") + ": a link that leads nowhere this user's files can be; " + elsewhere},
      {board.at("group-writable"), writable("group-writable", "0770", "g")},
      {board.at("others-writable"), writable("others-writable", "0757", "o")},
      {board.at("all-writable"), writable("all-writable", "0777", "go")},
      // Only root's sticky directories keep other users from moving what they hold.
      {board.at("my-sticky"), writable("my-sticky", "1777", "go")},
      {board.at("roots-sticky/mine"), ""},
      {board.at("roots-open/mine"), writable("roots-open", "0777", "go")},
      {board.at("roots-closed/missing"), board.at("roots-closed/missing") +
                                             ": cannot make the directory: Permission denied; " +
                                             elsewhere},
      {board.at("roots-sticky"), theirs},
      // Another user's state directory, or one that is no absolute path, is passed over for
      // the one in the user's home.
      {board.at("theirs"), theirs},
      {"mine", theirs},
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
