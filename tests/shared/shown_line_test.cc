#include "shared/shown_line.h"

#include <gtest/gtest.h>

TEST(ShownLine, BytesATerminalActsOnAreShownByTheirNumbers) {
  struct Case {
    std::string line;
    std::string shown;
  } cases[] = {
      {"plain: words", "plain: words\n"},
      {"\x1b[2Jbell\x07 tab\t cr\r del\x7f", "\\x1b[2Jbell\\x07 tab\\x09 cr\\x0d del\\x7f\n"},
      {"csi \x9b alone, \xc2\x9b as UTF-8", "csi \\x9b alone, \\xc2\\x9b as UTF-8\n"},
      {"Caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80", "Caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80\n"},
      {"cut \xe2\x94", "cut \xe2\\x94\n"},
      // The ends of each range: C1 controls alone and as UTF-8, the first and last leads.
      {"\x80 \x9f \xa0 \xc2\x80 \xc2\x9f \xc2\xa0",
       "\\x80 \\x9f \xa0 \\xc2\\x80 \\xc2\\x9f \xc2\xa0\n"},
      {"\xdf\x80 \xe0\xa0\x80 \xef\x80\x80 \xf4\x8f\xbf\xbf",
       "\xdf\x80 \xe0\xa0\x80 \xef\x80\x80 \xf4\x8f\xbf\xbf\n"},
      {"\xc1\x80 \xf5\x80", "\xc1\\x80 \xf5\\x80\n"},  // no lead bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown_on_one_line(c.line), c.shown) << c.line;
}
