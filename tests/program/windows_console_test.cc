// The Windows companions in a console: tavok-view.exe and tavok-list.exe hand it the
// characters they mean (a box is a box, "é" is "é"), not their UTF-8 bytes in the console's
// code page; to a pipe the bytes are the Linux build's. Run under wine's console on a
// pseudo-terminal, where the Windows build is tested.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

// The companion of the Windows build, beside tavok-view.exe.
std::string windows_program(const std::string& name) {
  std::string view = TAVOK_WINDOWS_VIEW;
  return view.substr(0, view.find_last_of('/') + 1) + name + ".exe";
}

const std::string wine = std::string(TAVOK_SOURCE_DIR) + "/tests/support/wine-unrandomized";

}  // namespace

TEST(WindowsConsole, TheCompanionsShowTheCharactersTheyMean) {
  if (!program_is_windows_build()) GTEST_SKIP() << "only where the Windows build is tested";
  for (const char* name : {"tavok-view", "tavok-list"}) {
    if (::access(windows_program(name).c_str(), R_OK) != 0)
      GTEST_SKIP() << windows_program(name) << " not built";
  }
  // Wine's console writes the characters to the terminal in the locale's encoding.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  Board board;
  board.write("tavok.txt", "Caf\x82 \xDA\xC4\xBF\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "\x1b[1;31m\xDA\xC4\xC4\xBF\r\n\xC0\xC4\xC4\xD9\x1b[0m\r\n");
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    const char* shown;  // on the console, in UTF-8
  } cases[] = {
      {"tavok-view", {"show.ans"}, "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90"},
      {"tavok-list", {"show"}, "Caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::vector<std::string> words = {windows_program(c.program)};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    TerminalScript script;
    script.seconds = 60;
    TerminalSession console = run_on_terminal(wine, words, board.path(), script);
    EXPECT_EQ(console.status, 0) << console.screen;
    EXPECT_NE(console.screen.find(c.shown), std::string::npos) << console.screen;
    // "Γö", the start of a box's UTF-8 bytes read as CP437, is never shown.
    EXPECT_EQ(console.screen.find("\xCE\x93\xC3\xB6"), std::string::npos) << console.screen;
    // To a pipe, the bytes are those of the Linux build.
    Finished piped = run_program(wine, words, board.path(), "", 60);
    std::string linux_program =
        std::string(c.program) == "tavok-view" ? TAVOK_VIEW_BINARY : TAVOK_LIST_BINARY;
    Finished linux = run_program(linux_program, c.arguments, board.path());
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_EQ(piped.output, linux.output);
  }
}

TEST(WindowsConsole, TheExampleBatchFileShowsTheBoxInAConsole) {
  // run-example.bat as the zip lays it out: the programs beside it, the example board in
  // example-board.
  if (!program_is_windows_build()) GTEST_SKIP() << "only where the Windows build is tested";
  namespace fs = std::filesystem;
  Board board;
  fs::path folder = fs::path(board.path()) / "tavok";
  fs::create_directories(folder);
  for (const char* name : {"tavok", "tavok-view", "tavok-list"})
    fs::copy_file(windows_program(name), folder / (std::string(name) + ".exe"));
  fs::copy_file(fs::path(TAVOK_SOURCE_DIR) / "examples" / "run-example.bat",
                folder / "run-example.bat");
  fs::copy(fs::path(TAVOK_SOURCE_DIR) / "examples" / "board", folder / "example-board",
           fs::copy_options::recursive);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  TerminalScript script;
  script.seconds = 120;
  TerminalSession console =
      run_on_terminal(wine, {"cmd", "/c", "run-example.bat"}, folder.string(), script);
  EXPECT_EQ(console.status, 0) << console.screen;
  EXPECT_NE(console.screen.find("exit status 0"), std::string::npos) << console.screen;
  EXPECT_NE(console.screen.find("\xE2\x94\x8C\xE2\x94\x80"), std::string::npos) << console.screen;
  EXPECT_EQ(console.screen.find("\xCE\x93\xC3\xB6"), std::string::npos) << console.screen;
}
