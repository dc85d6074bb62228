// The usage screen, help and version, through the built program.

#include <gtest/gtest.h>

#include "support/board.h"
#include "support/process.h"

namespace {

// Checks what tavok prints when it is asked for its usage or version instead of a display file,
// and that such runs leave the board alone. Output caught by run_tavok must equal these bytes,
// without colour codes; on a terminal the same lines come with escape sequences. One test marks
// the border: a dash word that is neither help nor version is taken as an ordinary command line
// and makes a file.
const std::string usage_bytes =
    "\r\n"
    "TAVOK.EXE - Usage:\r\n"
    "\r\n"
    "TAVOK.EXE [COLOUR #] [PATH TO MISC DIRECTORY] \r\n"
    "eg.  TAVOK.EXE 8 C:\\BBS\\MISC\r\n";

}  // namespace

TEST(Usage, AnEmptyOrBlankCommandLineShowsTheUsageScreenAndTouchesNoFile) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                    {""},
                                                    {"   "},
                                                    {" ", "  "},
                                                    {"--help"},
                                                    {"  --HeLp "},
                                                    {"-h"},
                                                    {"-H"},
                                                    {"-?"},
                                                    {"/?"}}) {
    Board board;
    board.write("tavok.txt", "A\r\nEnd\r\n");
    board.write("tavok.pla", " 1 \r\n");
    Finished finished = run_tavok(arguments, board.path());
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output, usage_bytes);
    EXPECT_EQ(finished.errors, "");
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    // The exact list of names proves that no display file or work file was made; the check above
    // proves that the rotation did not advance.
    EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
  }
}

TEST(Usage, VersionIsOneLine) {
  for (const char* spelling : {"--VERSION", "--version", "-v", "-V"}) {
    SCOPED_TRACE(spelling);
    Board board;
    Finished finished = run_tavok({spelling}, board.path());
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output, "tavok " TAVOK_VERSION_FOR_TESTS "\r\n");
    EXPECT_TRUE(board.names().empty());
  }
}

TEST(Usage, OtherDashWordsAreAColourAndADisplayFileAsEver) {
  // "-x" is the colour "-" (read as 8) and the display file "X".
  Board board;
  board.write("tavok.txt", "A\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  Finished finished = run_tavok({"-x"}, board.path());
  EXPECT_EQ(finished.status, 0);
  // The new file is called x in lower case, although the name is handled as X on the way.
  EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt", "x"}));
}

TEST(Usage, OnATerminalTheLinesAreColouredAndTheColourIsResetAtTheEnd) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  Board board;
  TerminalSession session = run_on_terminal(TAVOK_BINARY, {}, board.path());
  EXPECT_EQ(session.status, 0);
  // The terminal turns each LF into CR LF on output.
  std::string expected =
      "\x1b[37;40m\r\r\nTAVOK.EXE - Usage:\r\r\n\r\r\n"
      "\x1b[97;40mTAVOK.EXE [COLOUR #] [PATH TO MISC DIRECTORY] \r\r\n"
      "\x1b[94;40meg.  TAVOK.EXE 8 C:\\BBS\\MISC\r\r\n"
      "\x1b[0m";
  // The program's own CR LF arrives as CR CR LF, since the terminal adds a CR to the LF and keeps
  // the one already there.
  EXPECT_EQ(session.screen, expected);
}
