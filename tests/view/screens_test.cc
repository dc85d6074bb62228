#include "view/screens.h"

#include <gtest/gtest.h>

#include "view/cp437.h"

namespace {

// A screen line as text, with each colour change written as {fg,bg}.
std::string described(const std::vector<Cell>& line) {
  std::string text;
  int foreground = -1;
  int background = -1;
  for (const Cell& cell : line) {
    if (cell.foreground != foreground || cell.background != background) {
      foreground = cell.foreground;
      background = cell.background;
      text += "{" + std::to_string(foreground) + "," + std::to_string(background) + "}";
    }
    text += utf8(cell.character);
  }
  return text;
}

std::vector<std::string> first_screen(std::string_view display) {
  std::vector<std::string> lines;
  std::vector<Screen> screens = screens_of(display);
  for (const auto& line : screens.front().lines)
    lines.push_back(described(line));
  return lines;
}

}  // namespace

TEST(Screens, CodesColourTheTextAndTakeNoColumn) {
  struct Case {
    std::string display;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain", {"{7,0}plain"}},
      {"|04red|15white", {"{4,0}red{15,0}white"}},
      {"|17on blue|00black", {"{7,1}on blue{0,1}black"}},
      {"^Ahid^", {"{7,0}hid^"}},
      {"|24|9x|1", {"{7,0}|24|9x|1"}},
      {"a\r\nb\r\n", {"{7,0}a", "{7,0}b"}},
      {"a\nb\rc", {"{7,0}a", "{7,0}cb"}},  // a terminal moves its cursor
      {"\xB3\xC4\x01", {"{7,0}\u2502\u2500\u263A"}},
      {"|12one\r\ntwo", {"{12,0}one", "{12,0}two"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_screen(c.display), c.lines) << c.display;
}

TEST(Screens, TheScreenCodeStartsAFreshScreen) {
  std::vector<Screen> screens = screens_of("%CL\r\n|01box\r\n%CL\r\nnext\r\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(described(screens[0].lines[1]), "{1,0}box");
  EXPECT_EQ(described(screens[1].lines[1]), "{1,0}next");
  // Only the exact code clears: "%cl" is text.
  EXPECT_EQ(screens_of("%cl").size(), 1u);
  EXPECT_EQ(first_screen("%cl"), std::vector<std::string>{"{7,0}%cl"});
}

TEST(Screens, AnsiSequencesColourAndMoveAsABoardsTerminalDoes) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"bold is the bright foreground",
       "\x1b[1;33mYellow\x1b[0m plain",
       {"{14,0}Yellow{7,0} plain"}},
      {"foreground and background", "\x1b[31;44mred on blue", {"{4,1}red on blue"}},
      {"blink is the bright background", "\x1b[5;40mX\x1b[25mY", {"{7,8}X{7,0}Y"}},
      {"bright colours", "\x1b[91mA\x1b[102mB\x1b[39;49mC", {"{12,0}A{12,10}B{7,0}C"}},
      {"the bright backgrounds' ends", "\x1b[100mA\x1b[107mW", {"{7,8}A{7,15}W"}},
      {"forward stops at the last column", "\x1b[200Cx", {"{7,0}" + std::string(79, ' ') + "x"}},
      {"an empty SGR resets", "\x1b[1;31mA\x1b[mB", {"{12,0}A{7,0}B"}},
      {"bold ends", "\x1b[1mA\x1b[22mB", {"{15,0}A{7,0}B"}},
      {"back and over", "ab\x1b[2Dc", {"{7,0}cb"}},
      {"forward", "\x1b[5Cx", {"{7,0}     x"}},
      {"up", "a\r\nb\x1b[AX", {"{7,0}aX", "{7,0}b"}},
      {"up two", "a\r\nb\r\nc\x1b[2AX", {"{7,0}aX", "{7,0}b", "{7,0}c"}},
      {"down", "a\x1b[2Bb", {"{7,0}a", "", "{7,0} b"}},
      {"to a place", "\x1b[2;3Hx", {"", "{7,0}  x"}},
      {"saved and restored", "ab\x1b[sXY\x1b[uZ", {"{7,0}abZY"}},
      {"tab stops", "a\tb", {"{7,0}a       b"}},
      {"erase to the end of the line", "abcdef\x1b[3D\x1b[K", {"{7,0}abc"}},
      {"erase the line", "abc\x1b[2K", {"{7,0}" + std::string(80, ' ')}},
      {"erase to the cursor", "abcdef\x1b[3D\x1b[1K", {"{7,0}    ef"}},
      {"a line wraps after 80 columns",
       std::string(81, 'x'),
       {"{7,0}" + std::string(80, 'x'), "{7,0}x"}},
      {"80 columns and CR LF make no empty line",
       std::string(80, 'x') + "\r\ny",
       {"{7,0}" + std::string(80, 'x'), "{7,0}y"}},
      {"pipe codes and ANSI mixed", "|04red\x1b[1mX|17Y", {"{4,0}red{12,0}X{12,1}Y"}},
      {"other sequences are passed over", "\x1b[?7h\x1b[0Zx", {"{7,0}x"}},
      {"a bracket without an escape is text", "a[31mb", {"{7,0}a[31mb"}},
      {"the end mark ends the data",
       "a\x1a"
       "b",
       {"{7,0}a"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_screen(c.bytes), c.lines) << c.name;
}

TEST(Screens, ClearingStartsAFreshScreenAndSauceIsNotShown) {
  std::vector<Screen> cleared = screens_of("old\x1b[2Jnew");
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(described(cleared[1].lines[0]), "{7,0}new");
  // A SAUCE record of 40 columns: its 0x1A, its comment block and itself are not shown, and
  // the lines wrap at its width.
  std::string record = "SAUCE00" + std::string(121, '\0');
  record[94] = 1;   // a character file
  record[95] = 1;   // of ANSI
  record[96] = 40;  // 40 columns
  record[104] = 1;  // one comment line
  std::string art = std::string(41, 'a') + "\x1a" + "COMNT" + std::string(64, 'c') + record;
  EXPECT_EQ(first_screen(art),
            (std::vector<std::string>{"{7,0}" + std::string(40, 'a'), "{7,0}a"}));
  EXPECT_EQ(without_sauce(art).columns, 40);
  EXPECT_EQ(without_sauce(art).content, std::string(41, 'a'));
  EXPECT_EQ(without_sauce("no record").content, "no record");
  // The narrowest width is one column.
  record[96] = 1;
  record[104] = 0;
  EXPECT_EQ(first_screen("ab\x1a" + record), (std::vector<std::string>{"{7,0}a", "{7,0}b"}));
  // Without an end mark before the record, all of the content stays.
  EXPECT_EQ(without_sauce("ab" + record).content, "ab");
  // Only a character file gives a width.
  record[94] = 2;
  EXPECT_EQ(without_sauce("ab" + record).columns, 0);
}
