/*
 * Pins the exact output of the two previews, escape sequences for a terminal and markup for a
 * browser. The terminal tests build their screens by hand from cells, so they depend on the
 * rendering alone; the empty-row test gets its rows from bytes through screens_of.
 */
#include "view/preview.h"

#include <gtest/gtest.h>

namespace {

Cell cell(unsigned char glyph, int foreground, int background, bool blink = false) {
  return {glyph, static_cast<unsigned char>(foreground), static_cast<unsigned char>(background),
          blink};
}

// One screen of one row: "a" light grey on black, then "<&" white on blue.
std::vector<Screen> two_colours() {
  return {Screen{{}, {Row{{cell('a', 7, 0), cell('<', 15, 1), cell('&', 15, 1)}, {}}}}};
}

}  // namespace

TEST(TerminalPreview, ColoursChangeOnlyWhereTheCellsDoAndEveryLineEndsReset) {
  // Colour 7 becomes 37 and 15 becomes 97, in the bright range; blue is 1 in a cell but 4 in ANSI
  // order, hence 44. The second white cell repeats no sequence.
  EXPECT_EQ(terminal_preview(two_colours()), "\x1b[37;40ma\x1b[97;44m<&\x1b[0m\n\x1b[0m");
}

TEST(TerminalPreview, EveryScreenAfterTheFirstStartsOnAClearedTerminal) {
  std::vector<Screen> screens = {Screen{{}, {Row{{cell(0xB3, 8, 0)}, {}}}},
                                 Screen{{}, {Row{{cell('b', 8, 0)}, {}}}}};
  EXPECT_EQ(terminal_preview(screens),
            "\x1b[90;40m\u2502\x1b[0m\n"
            "\x1b[0m\x1b[H\x1b[2J\x1b[90;40mb\x1b[0m\n\x1b[0m");
  // Without screens only the closing reset is left.
  EXPECT_EQ(terminal_preview({}), "\x1b[0m");
}

TEST(TerminalPreview, BlinkAndAnErasedRestAreShown) {
  ScreenShape narrow{4, false, false};
  // The row has two cells on a screen 4 wide, so its blue rest is drawn as two spaces. Blink is
  // switched by its own codes, 5 and 25, ahead of the colour.
  std::vector<Screen> screens = {
      Screen{narrow, {Row{{cell('x', 7, 0, true), cell('y', 7, 0)}, cell(' ', 7, 1)}}}};
  EXPECT_EQ(terminal_preview(screens),
            "\x1b[5m\x1b[37;40mx\x1b[25m\x1b[37;40my\x1b[37;44m  \x1b[0m\n\x1b[0m");
}

TEST(HtmlPreview, RunsOfOneColourShareASpanAndTextIsEscaped) {
  std::string page = html_preview(two_colours(), "a<b>&c");
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;c</title>"), std::string::npos);
  EXPECT_NE(page.find("<pre class=\"screen\">\n"
                      "<span style=\"color:#AAAAAA;background:#000000\">a</span>"
                      "<span style=\"color:#FFFFFF;background:#0000AA\">&lt;&amp;</span>"
                      "</pre>"),
            std::string::npos)
      << page;
  // Lines are parted by a line end.
  std::vector<Screen> two_lines = {
      Screen{{}, {Row{{cell('a', 7, 0)}, {}}, Row{{cell('b', 7, 0)}, {}}}}};
  EXPECT_NE(html_preview(two_lines, "t")
                .find("<pre class=\"screen\">\n"
                      "<span style=\"color:#AAAAAA;background:#000000\">a</span>\n"
                      "<span style=\"color:#AAAAAA;background:#000000\">b</span></pre>"),
            std::string::npos);
}

TEST(HtmlPreview, AnEmptyFirstRowIsKept) {
  // Browsers drop the line end right after <pre>: the page gives them one to drop.
  std::string page = html_preview(screens_of("\r\nsecond"), "t");
  // The second line end closes the empty row, so the text still starts on the second line.
  EXPECT_NE(page.find("<pre class=\"screen\">\n\n<span"), std::string::npos) << page;
}
