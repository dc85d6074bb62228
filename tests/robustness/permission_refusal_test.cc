// A file that the board's user may not open is a permission refusal: 75 with the advice for
// it, without waiting as for another program's hold, and before the position moves on, so
// that no entry is lost. The cases act as the board's user, so they run as root (the Windows
// build under wine with a prefix of that user's own) and skip otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "robustness/shared_host.h"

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
