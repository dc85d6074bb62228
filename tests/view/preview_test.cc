#include "view/preview.h"

#include <gtest/gtest.h>

namespace {

// One screen of one line: "a" light grey on black, then "<&" white on blue.
std::vector<Screen> two_colours() {
  return {Screen{{{{U'a', 7, 0}, {U'<', 15, 1}, {U'&', 15, 1}}}}};
}

}  // namespace

TEST(TerminalPreview, ColoursChangeOnlyWhereTheCellsDoAndEveryLineEndsReset) {
  EXPECT_EQ(terminal_preview(two_colours()), "\x1b[37;40ma\x1b[97;44m<&\x1b[0m\n\x1b[0m");
}

TEST(TerminalPreview, EveryScreenAfterTheFirstStartsOnAClearedTerminal) {
  std::vector<Screen> screens = {Screen{{{{U'\u2502', 8, 0}}}}, Screen{{{{U'b', 8, 0}}}}};
  EXPECT_EQ(terminal_preview(screens),
            "\x1b[90;40m\u2502\x1b[0m\n"
            "\x1b[0m\x1b[H\x1b[2J\x1b[90;40mb\x1b[0m\n\x1b[0m");
  EXPECT_EQ(terminal_preview({}), "\x1b[0m");
}

TEST(HtmlPreview, RunsOfOneColourShareASpanAndTextIsEscaped) {
  std::string page = html_preview(two_colours(), "a<b>&c");
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;c</title>"), std::string::npos);
  EXPECT_NE(page.find("<pre class=\"screen\">"
                      "<span style=\"color:#AAAAAA;background:#000000\">a</span>"
                      "<span style=\"color:#FFFFFF;background:#0000AA\">&lt;&amp;</span>"
                      "</pre>"),
            std::string::npos)
      << page;
  // Lines are parted by a line end.
  std::vector<Screen> two_lines = {Screen{{{{U'a', 7, 0}}, {{U'b', 7, 0}}}}};
  EXPECT_NE(html_preview(two_lines, "t")
                .find("<pre class=\"screen\">"
                      "<span style=\"color:#AAAAAA;background:#000000\">a</span>\n"
                      "<span style=\"color:#AAAAAA;background:#000000\">b</span></pre>"),
            std::string::npos);
}
