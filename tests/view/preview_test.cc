#include "view/preview.h"

#include <gtest/gtest.h>

namespace {

Cell cell(unsigned char glyph, int foreground, int background, bool blink = false) {
  Cell made;
  made.glyph = glyph;
  made.foreground = static_cast<unsigned char>(foreground);
  made.background = static_cast<unsigned char>(background);
  made.blink = blink;
  return made;
}

// One screen of the shape, with the rows.
Screen screen(std::vector<Row> rows, ScreenShape shape = ScreenShape()) {
  Screen made;
  made.shape = std::move(shape);
  made.rows = std::move(rows);
  return made;
}

// One screen of one row: "a" light grey on black, then "<&" white on blue.
std::vector<Screen> two_colours() {
  return {screen({Row{{cell('a', 7, 0), cell('<', 15, 1), cell('&', 15, 1)}, {}}})};
}

}  // namespace

TEST(TerminalPreview, ColoursChangeOnlyWhereTheCellsDoAndEveryLineEndsReset) {
  // Colour 7 becomes 37 and 15 becomes 97, in the bright range; blue is 1 in a cell but 4 in ANSI
  // order, hence 44. The second white cell repeats no sequence.
  EXPECT_EQ(terminal_preview(two_colours()), "\x1b[37;40ma\x1b[97;44m<&\x1b[0m\n\x1b[0m");
}

TEST(TerminalPreview, EveryScreenAfterTheFirstStartsOnAClearedTerminal) {
  std::vector<Screen> screens = {screen({Row{{cell(0xB3, 8, 0)}, {}}}),
                                 screen({Row{{cell('b', 8, 0)}, {}}})};
  EXPECT_EQ(terminal_preview(screens),
            "\x1b[90;40m\u2502\x1b[0m\n"
            "\x1b[0m\x1b[H\x1b[2J\x1b[90;40mb\x1b[0m\n\x1b[0m");
  EXPECT_EQ(terminal_preview({}), "\x1b[0m");
}

TEST(TerminalPreview, BlinkAndAnErasedRestAreShown) {
  ScreenShape narrow;
  narrow.columns = 4;
  std::vector<Screen> screens = {
      screen({Row{{cell('x', 7, 0, true), cell('y', 7, 0)}, cell(' ', 7, 1)}}, narrow)};
  EXPECT_EQ(terminal_preview(screens),
            "\x1b[5m\x1b[37;40mx\x1b[25m\x1b[37;40my\x1b[37;44m  \x1b[0m\n\x1b[0m");
}

TEST(HtmlPreview, RunsOfOneColourShareASpanAndTextIsEscaped) {
  std::string page = html_preview(two_colours(), "a<b>&c");
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;c</title>"), std::string::npos);
  // A name in UTF-8 keeps its characters; a control byte in it is shown by its number.
  EXPECT_NE(html_preview({}, "Caf\xc3\xa9 \x1b[2J").find("<title>Caf\xc3\xa9 \\x1b[2J</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<pre class=\"screen\">\n"
                      "<span style=\"color:#AAAAAA;background:#000000\">a</span>"
                      "<span style=\"color:#FFFFFF;background:#0000AA\">&lt;&amp;</span>"
                      "</pre>"),
            std::string::npos)
      << page;
  // Lines are parted by a line end.
  std::vector<Screen> two_lines = {
      screen({Row{{cell('a', 7, 0)}, {}}, Row{{cell('b', 7, 0)}, {}}})};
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

TEST(Preview, TwentyFourBitColoursAreShownExactly) {
  Cell orange = cell('o', 6, 0);
  orange.foreground_rgb = 0x1FF8000;
  Cell on_teal = cell('t', 7, 3);
  on_teal.background_rgb = 0x1008080;
  std::vector<Screen> screens = {screen({Row{{orange, on_teal}, {}}})};
  // A terminal without 24-bit colours keeps the palette's nearest.
  EXPECT_EQ(terminal_preview(screens),
            "\x1b[33;40m\x1b[38;2;255;128;0mo\x1b[37;46m\x1b[48;2;0;128;128mt\x1b[0m\n\x1b[0m");
  std::string page = html_preview(screens, "t");
  EXPECT_NE(page.find("<span style=\"color:#FF8000;background:#000000\">o</span>"
                      "<span style=\"color:#AAAAAA;background:#008080\">t</span>"),
            std::string::npos)
      << page;
}

TEST(HtmlPreview, FullBlocksArePaintedAsTheirCellsBackground) {
  // The glyph stays in the page for copying, unseen; a blinking block is drawn as a glyph.
  std::vector<Screen> screens = {screen(
      {Row{{cell(0xDB, 4, 0), cell(0xDB, 4, 1), cell(0xDB, 2, 0), cell(0xDB, 2, 0, true)}, {}}})};
  std::string page = html_preview(screens, "t");
  EXPECT_NE(page.find("<span style=\"color:transparent;background:#AA0000\">\u2588\u2588</span>"
                      "<span style=\"color:transparent;background:#00AA00\">\u2588</span>"
                      "<span class=\"blink\" style=\"color:#00AA00;background:#000000\">\u2588"
                      "</span>"),
            std::string::npos)
      << page;
}
