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
      {"a\nb\rc", {"{7,0}a\u25D9b\u266Ac"}},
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
