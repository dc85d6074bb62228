/*
 * Checks the byte-string helpers at their edges: what trimming and upper-casing leave alone, how
 * cuts past the end shorten, and which counts, starts and lengths raise failure 5.
 */
#include "shared/text.h"

#include <gtest/gtest.h>

#include "support/failure_matchers.h"

TEST(Text, TrimmingRemovesBlanksOnly) {
  EXPECT_EQ(trim_left("  a b  "), "a b  ");
  EXPECT_EQ(trim_right("  a b  "), "  a b");
  EXPECT_EQ(trim_left("    "), "");
  EXPECT_EQ(trim_right("    "), "");
  // Tabs, NUL and other bytes are not white space.
  EXPECT_EQ(trim_left("\t a"), "\t a");
  // The length is given because a NUL would end a plain literal. The NUL is the last byte, so the
  // blank before it is not trailing and stays.
  EXPECT_EQ(trim_right(Text("a \0", 3)), Text("a \0", 3));
}

TEST(Text, UpperCaseChangesOnlyAsciiLetters) {
  // The backquote and the brace stand just outside a to z, so a range one too wide shows here.
  EXPECT_EQ(upper_case("abz{`@AZ\x81\xe9"), "ABZ{`@AZ\x81\xe9");
}

TEST(Text, CutsAtTheirEdges) {
  EXPECT_EQ(left("abc", 0), "");
  EXPECT_EQ(left("abc", 2), "ab");
  EXPECT_EQ(left("abc", 9), "abc");
  EXPECT_EQ(mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(mid("abc", 2, 100), "bc");
  EXPECT_EQ(mid("abc", 4, 1), "");
  EXPECT_EQ(mid("abc", 1, 0), "");
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(3), "   ");
}

TEST(Text, NegativeCountsAndStartsBelowOneAreIllegal) {
  EXPECT_FAILURE(5, left("abc", -1));
  EXPECT_FAILURE(5, mid("abc", 0, 1));
  EXPECT_FAILURE(5, mid("abc", 1, -1));
  EXPECT_FAILURE(5, blanks(-1));
}

TEST(Text, JoinStopsAtTheTextLimit) {
  Text almost(32766, 'x');
  EXPECT_EQ(join(almost, "y").size(), 32767u);
  EXPECT_FAILURE(5, join(almost, "yz"));
  Text full(32767, 'x');
  EXPECT_FAILURE(5, append_byte(full, 'y'));
  // Unlike join, which left the text at 32766 bytes, this changes it in place, so the next append
  // starts at the limit.
  append_bytes(almost, "y", 1);
  EXPECT_EQ(almost.size(), 32767u);
  EXPECT_FAILURE(5, append_bytes(almost, "y", 1));
  EXPECT_EQ(join("", ""), "");
}

TEST(Text, EqualityIsExact) {
  EXPECT_NE(Text("End"), Text("END"));
  EXPECT_NE(Text("End"), Text("End "));
}
