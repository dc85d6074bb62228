// A file that the board's user may not open is a permission refusal: 75 with the advice for
// it, without waiting as for another program's hold, and before the position moves on, so
// that no entry is lost. The cases act as the board's user, so they run as root (the Windows
// build under wine with a prefix of that user's own) and skip otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "robustness/shared_host.h"
#include "support/display_bytes.h"

namespace {

// Where the Windows build runs as the board's user, wine needs a prefix of that user's own:
// one made for these tests, in place while they run.
class PrefixOfBoardUser {
 public:
  PrefixOfBoardUser() {
    if (!program_is_windows_build()) return;
    home_ = std::filesystem::temp_directory_path() / ("tavok-wine-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    own(home_.string(), board_user, 0700);
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr) old_prefix_ = prefix;
    ::setenv("WINEPREFIX", (home_ / "prefix").c_str(), 1);
  }
  ~PrefixOfBoardUser() {
    if (home_.empty()) return;
    if (old_prefix_.empty()) {
      ::unsetenv("WINEPREFIX");
    } else {
      ::setenv("WINEPREFIX", old_prefix_.c_str(), 1);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

 private:
  std::filesystem::path home_;
  std::string old_prefix_;
};

}  // namespace

TEST(PermissionRefusal, AFileTheUserMayNotOpenFailsAtOnceAndCostsNoEntry) {
  NEEDS_ROOT();
  PrefixOfBoardUser prefix;
  struct Case {
    const char* what;
    const char* file;  // root's, with this mode
    mode_t mode;
    const char* cause;
  } cases[] = {
      {"a display it may neither read nor write", "show.ans", 0600, "may not write"},
      {"a display it may read only", "show.ans", 0644, "may not write"},
      {"a list it may not read", "tavok.txt", 0600, "may not use it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    share(board, board_user.uid);
    set_up_group_board(board, board_user.uid);
    board.write("show.ans", "old");
    own(board.at("show.ans"), board_user, 0644);
    own(board.at(c.file), Identity{0, 0}, c.mode);
    Finished finished = run_as(&board_user, board, "8 show.ans", 90);
    EXPECT_EQ(finished.status, 75) << finished.errors;
    EXPECT_NE(finished.errors.find("Path/File access error"), std::string::npos) << finished.errors;
    EXPECT_NE(finished.errors.find(c.cause), std::string::npos) << finished.errors;
    EXPECT_EQ(finished.errors.find("another program"), std::string::npos) << finished.errors;
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    EXPECT_EQ(board.read("show.ans"), "old");
  }
}

TEST(PermissionRefusal, ABoardTheUserMaySearchButNotListIsRunAllTheSame) {
  SKIP_FOR_WINDOWS_BUILD("POSIX permission bits");
  NEEDS_ROOT();
  // Names that are there are looked up one by one: the run's own directory is walked
  // through, never read, and by root's run from where it started, though the board's user may
  // not search the directory above it.
  for (bool below_roots_own : {false, true}) {
    SCOPED_TRACE(below_roots_own ? "below a directory of root's own" : "the user's run");
    Board outer;
    outer.make_directory("board");
    const std::string board = outer.at("board");
    own(board, board_user, 0);
    for (const char* name : {"tavok.txt", "tavok.pla", "show.ans"}) {
      std::string path = board + "/" + name;
      std::ofstream(path, std::ios::binary) << (name == std::string("tavok.txt")   ? good_list
                                                : name == std::string("tavok.pla") ? " 1 \r\n"
                                                                                   : "old");
      own(path, board_user, 0664);
    }
    ASSERT_EQ(::chmod(board.c_str(), 0330), 0);
    ASSERT_EQ(::chmod(outer.path().c_str(), below_roots_own ? 0700 : 0755), 0);
    Finished finished =
        below_roots_own ? run_program(TAVOK_BINARY, {"8 show.ans"}, board)
                        : run_program_as(board_user, program_for_others(), {"8 show.ans"}, board);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(read_file(board + "/tavok.pla"), " 2 \r\n");
    EXPECT_EQ(read_file(board + "/show.ans"), expected_display(padded("first")));
  }
}
