// The usage screen, help and version, through the built program.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/board.h"
#include "support/process.h"

namespace {

// Runs the built program with a usage, help, version or mistaken command line and compares its
// exit status, both output streams and the board's directory with fixed expectations. Each case
// gets a Board of its own, so a position moved by one run cannot reach the next. Where the board
// is given a list and a position file, they act as a trap: a run that goes on to show an entry
// moves the position from 1 to 2 and leaves a display file. The help text is built on the usage
// bytes, so a change to the usage screen alters both expectations.
const std::string usage_bytes =
    "\r\n"
    "TAVOK.EXE - Usage:\r\n"
    "\r\n"
    "TAVOK.EXE [COLOUR #] [PATH TO MISC DIRECTORY] \r\n"
    "eg.  TAVOK.EXE 8 C:\\BBS\\MISC\r\n";

// The lines that follow the usage screen for help, in the host's words.
std::string help_bytes() {
  // The expected text differs by build in two places: how a manual is named, "docs\tavok.html"
  // against "man tavok", and the paths in the example command.
  const bool windows = program_is_windows_build();
  auto manual = [windows](const std::string& name) {
    return windows ? "docs\\" + name + ".html" : "man " + name;
  };
  return usage_bytes +
         "\r\n"
         "Typed here:  tavok COLOUR DISPLAY-FILE\r\n"
         "  COLOUR        the frame's colour, a digit 1 to 9\r\n"
         "  DISPLAY-FILE  the whole path of the display file to write (not a directory)\r\n"
         "Run it in the board's directory, which holds the board's list, tavok.txt, and its\r\n"
         "position file, tavok.pla: each run shows the next entry of the list. For example:\r\n" +
         (windows ? "  cd /d C:\\BBS\\TAVOK && tavok 8 C:\\BBS\\MISC\\ONELINER.ANS\r\n"
                  : "  cd /bbs/tavok && tavok 8 /bbs/misc/oneliner.ans\r\n") +
         "The manual: " + manual("tavok") + ". The companions, each with its manual:\r\n" +
         "  tavok-list  makes and keeps the board's list (" + manual("tavok-list") + ")\r\n" +
         "  tavok-view  shows a display file as callers see it (" + manual("tavok-view") + ")\r\n";
}

}  // namespace

TEST(Usage, AnEmptyCommandLineShowsTheUsageScreenAloneAndHelpAddsTheHostsWords) {
  // Blank arguments count as none at all, however many there are, and an option is known in either
  // letter case and with blanks around it, as in "  --HeLp ".
  struct Case {
    std::vector<std::string> arguments;
    bool help;
  } cases[] = {
      {{}, false},        {{""}, false},         {{"   "}, false}, {{" ", "  "}, false},
      {{"--help"}, true}, {{"  --HeLp "}, true}, {{"-h"}, true},   {{"-H"}, true},
      {{"-?"}, true},     {{"/?"}, true},
  };
  for (const Case& c : cases) {
    // An empty argument list has no element 0, so it needs a label of its own.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : "[" + c.arguments[0] + "]");
    Board board;
    board.write("tavok.txt", "A\r\nEnd\r\n");
    board.write("tavok.pla", " 1 \r\n");
    Finished finished = run_tavok(c.arguments, board.path());
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output, c.help ? help_bytes() : usage_bytes);
    EXPECT_EQ(finished.errors, "");
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    // The names are compared in order, so they are listed here sorted.
    EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
  }
}

TEST(Usage, VersionIsOneLine) {
  // A run for the version gets a board without tavok.txt or tavok.pla: it must succeed without
  // them and create nothing. The version macro is a string literal that the compiler joins to its
  // neighbours.
  for (const char* spelling : {"--VERSION", "--version", "-v", "-V"}) {
    SCOPED_TRACE(spelling);
    Board board;
    Finished finished = run_tavok({spelling}, board.path());
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output, "tavok " TAVOK_VERSION_FOR_TESTS "\r\n");
    EXPECT_TRUE(board.names().empty());
  }
}

TEST(Usage, AnUnknownOptionIsAUsageMistakeThatTouchesNothing) {
  struct Case {
    std::vector<std::string> arguments;  // as a shell splits them
    std::string errors;                  // the whole of standard error
    int status;
    // This field also picks the checks below: a row with a name must move the position on, a row
    // without one must leave it.
    std::string written;  // the display file a run writes; empty: none
  } cases[] = {
      {{"-x"}, "tavok: unknown option -x; see tavok --help\n", 2, ""},
      {{"-help"}, "tavok: unknown option -help; see tavok --help\n", 2, ""},
      {{"-C", "/bbs/tavok", "8", "x.ans"}, "tavok: unknown option -C; see tavok --help\n", 2, ""},
      {{"--bogus"}, "tavok: unknown option --bogus; see tavok --help\n", 2, ""},
      {{"--usage"}, "tavok: unknown option --usage; see tavok --help\n", 2, ""},
      {{"--", "8", "x.ans"}, "tavok: unknown option --; see tavok --help\n", 2, ""},
      {{"-HELP", "me"}, "tavok: unknown option -HELP; see tavok --help\n", 2, ""},
      {{"--help", "8"}, "tavok: --help takes nothing after it; see tavok --help\n", 2, ""},
      {{"-v", "x"}, "tavok: -v takes nothing after it; see tavok --help\n", 2, ""},
      {{"--\x1b[2J"}, "tavok: unknown option --\\x1b[2J; see tavok --help\n", 2, ""},
      // A dash that is no option is the colour, and the rest the display file, as ever.
      {{"-", "x"}, "", 0, "x"},
      {{"-1", "x"}, "", 0, "1 x"},
      {{"-x.ans"}, "", 0, "x.ans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    Board board;
    board.write("tavok.txt", "A\r\nEnd\r\n");
    board.write("tavok.pla", " 1 \r\n");
    Finished finished = run_tavok(c.arguments, board.path());
    EXPECT_EQ(finished.status, c.status);
    EXPECT_EQ(finished.errors, c.errors);
    std::vector<std::string> names{"tavok.pla", "tavok.txt"};
    // In the row {"-1", "x"} the dash is the colour and the two words, joined by a blank, leave
    // the name "1 x". That sorts before "tavok.pla" while "x" sorts after "tavok.txt", so the
    // expected names are sorted again.
    if (!c.written.empty()) {
      names.push_back(c.written);
      std::sort(names.begin(), names.end());
      EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
    } else {
      // A refusal speaks on standard error alone, without the usage screen.
      EXPECT_EQ(finished.output, "");
      EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    }
    EXPECT_EQ(board.names(), names);
  }
  // tavok-list says what tavok makes of the same command line.
  Board board;
  // The "--bogus" of a row above, asked through the companion, which answers on standard output
  // and ends with 1 where tavok itself ends with 2.
  Finished named = run_program(TAVOK_LIST_BINARY, {"name", "--bogus"}, board.path());
  EXPECT_EQ(named.output, "tavok refuses the unknown option --bogus and writes no display file\n");
  EXPECT_EQ(named.status, 1);
}

TEST(Usage, OnATerminalTheLinesAreColouredAndTheColourIsResetAtTheEnd) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  Board board;
  // No arguments, so this is the screen of usage_bytes; on a terminal the program adds colour
  // sequences that the runs above, compared byte for byte, must not contain.
  TerminalSession session = run_on_terminal(TAVOK_BINARY, {}, board.path());
  EXPECT_EQ(session.status, 0);
  // The terminal turns each LF into CR LF on output.
  std::string expected =
      "\x1b[37;40m\r\r\nTAVOK.EXE - Usage:\r\r\n\r\r\n"
      "\x1b[97;40mTAVOK.EXE [COLOUR #] [PATH TO MISC DIRECTORY] \r\r\n"
      "\x1b[94;40meg.  TAVOK.EXE 8 C:\\BBS\\MISC\r\r\n"
      "\x1b[0m";
  // The program's own CR LF arrives as CR CR LF. The whole screen is compared, so the place of
  // each colour change counts, as does the reset after the last line.
  EXPECT_EQ(session.screen, expected);
}
