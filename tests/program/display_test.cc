// The display file that a run writes, through the built program.

#include <gtest/gtest.h>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

std::string display_after_run(const std::string& entry, const std::string& arguments,
                              const std::string& old_display = "") {
  Board board;
  board.write("tavok.txt", entry + "\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  if (!old_display.empty()) board.write("show.ans", old_display);
  Finished finished = run_tavok({arguments}, board.path());
  EXPECT_EQ(finished.status, 0) << finished.output;
  return board.read("show.ans").value_or("<missing>");
}

}  // namespace

TEST(Display, TheFileIsTheScreenCodeAndTheBoxByteForByte) {
  // Written out by hand: colour 8, the entry "Hello" and 69 blanks, 260 bytes.
  std::string line2 = "|08 \xDA" + std::string(76, '\xC4') + "\xBF\r\n";
  std::string line3 = "|08 \xB3  Hello" + std::string(69, ' ') + "|08\xB3\r\n";
  std::string line4 = "|08 \xC0" + std::string(76, '\xC4') + "\xD9\r\n";
  std::string display = display_after_run("Hello", "8 show.ans");
  EXPECT_EQ(display, "%CL\r\n" + line2 + line3 + line4);
  EXPECT_EQ(display.size(), 260u);
  EXPECT_EQ(line3.size(), 87u);
}

TEST(Display, TheFrameTakesTheColourFromTheCommandLine) {
  EXPECT_EQ(display_after_run("x", "1 show.ans"), expected_display(padded("x"), "01"));
  EXPECT_EQ(display_after_run("x", "0show.ans"), expected_display(padded("x"), "08"));
}

TEST(Display, CodesLengthenTheBoxLineAndNothingIsEverBroken) {
  std::string entry = "|04Red ^Aand |15white";
  std::string display = display_after_run(entry, "8 show.ans");
  EXPECT_EQ(display, expected_display(padded(entry, 8)));
  // A long entry with codes beyond the cut pushes the right border outwards, on one line.
  std::string wide = std::string(80, 'w') + "|01|02";
  std::string cut = display_after_run(wide, "8 show.ans");
  EXPECT_EQ(cut, expected_display(std::string(80, 'w')));
}

TEST(Display, AnOldLongerDisplayFileLeavesNothingBehind) {
  std::string display = display_after_run("x", "8 show.ans", std::string(5000, 'o'));
  EXPECT_EQ(display, expected_display(padded("x")));
}

TEST(Display, TheScreenDeviceSendsTheDisplayToStandardOutput) {
  Board board;
  board.write("tavok.txt", "A\x1a\r\nB\r\nEnd\r\n");
  board.write("tavok.txt", "caf\x82\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  Finished finished = run_tavok({"8 scrn:"}, board.path());
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.output, expected_display(padded("caf\x82")));
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
}

// On a terminal the screen device takes the display's bytes as they are: the terminal's own
// output processing (an LF made CR LF) is off while the run writes, and back on afterwards.
TEST(Display, TheScreenDeviceOnATerminalGetsTheBytesUnaltered) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  Board board;
  board.write("tavok.txt", "caf\x82\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  TerminalScript script;
  script.input_from_null = true;
  TerminalSession session = run_on_terminal(TAVOK_BINARY, {"8", "scrn:"}, board.path(), script);
  EXPECT_EQ(session.status, 0);
  EXPECT_TRUE(session.modes_restored);
  EXPECT_EQ(session.screen, expected_display(padded("caf\x82")));
}
