// tavok-list's output with names that hold terminal controls: every line it writes shows
// each byte that a terminal would act on by its number, as tavok's line on standard error
// does, so that a host name never sets a terminal's title or clears its screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

TEST(ListEscaping, NamesWithControlsAreShownByTheirNumbersInEveryLine) {
  SKIP_FOR_WINDOWS_BUILD("a host name with control bytes is the POSIX host's");
  Board board;
  const std::string hostile = "x\x1b]0;owned\x07\x1b[2J";
  const std::string shown = "x\\x1b]0;owned\\x07\\x1b[2J";
  board.make_directory(hostile);
  const std::string directory = board.at(hostile);
  struct Case {
    std::vector<std::string> words;
    bool on_output;    // else on standard error
    std::string part;  // what the line holds, the name shown
  } cases[] = {
      {{"name", "8", "show.ans"}, true, "writes " + board.at(shown) + "/show.ans (a new file)"},
      {{"check", "--display", "missing\\show.ans"}, true, board.at(shown)},
      {{"-C", directory + "/nodes", "check"}, false, board.at(shown) + "/nodes: cannot work in it"},
      {{"show"}, false, board.at(shown)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    Finished run = run_program(TAVOK_LIST_BINARY, c.words, directory);
    const std::string& said = c.on_output ? run.output : run.errors;
    EXPECT_NE(said.find(c.part), std::string::npos) << said;
    for (char control : {'\x1b', '\x07'}) {
      EXPECT_EQ(run.output.find(control), std::string::npos) << run.output;
      EXPECT_EQ(run.errors.find(control), std::string::npos) << run.errors;
    }
  }
}
