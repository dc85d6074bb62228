#include "files/parse_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "support/failure_matchers.h"

TEST(ParseNumber, ReadsEveryFormOfNumber) {
  struct Case {
    Text text;
    double value;
    // clang-format off
  } cases[] = {
      // Decimal numbers, with the bytes they skip.
      {"2 ", 2}, {" 12 ", 12}, {"1 2", 12}, {"\t\n 7", 7}, {"1\r2", 12}, {"abc", 0}, {"", 0},
      {"12abc", 12}, {"1,000", 1}, {".5", 0.5}, {"-.5", -0.5}, {"2.5", 2.5}, {"1.2.3", 1.2},
      {"1e3", 1000}, {"1 E 3", 1000}, {"1.5E-2", 0.015}, {"2D2", 200}, {"2d+2", 200},
      {"1E", 1}, {"1e-", 1}, {"+5", 5}, {"--5", 0}, {"5-3", 5}, {"-", 0}, {".", 0}, {"E5", 0},
      {"- 5", -5}, {"x5", 0}, {"007", 7}, {"0.000123", 0.000123}, {"1E5E3", 100000},
      // The first 18 significant digits count; the rest only move the point.
      {"1234567890123456789", 123456789012345678e1},
      {"0.0000001234567890123456789", 1.23456789012345678e-7},
      {"999999999999999999.9", 999999999999999999.0},
      // 2^53 + 1 lies halfway between two doubles: its 18 digits round to the even one, and the
      // 19th, which would lift it to the next, is dropped.
      {"9007199254740993.001", 9007199254740992.0},
      // Exponents stop growing at 32767; tiny values become zero.
      {"0.0000000001E-32767", 0}, {"1E-50", 1e-50}, {"1E-400", 0},
      {"1" + Text(200, '0') + "E-200", 1},
      // Hexadecimal and octal whole numbers, read as 16 or 32 bits.
      {"&H1F", 31}, {"&h1f", 31}, {"&HA", 10}, {"&ha", 10}, {"&17", 15}, {"&O17", 15},
      {"&o18", 1}, {"&18", 1},
      {"&HFFFF", -1}, {"&H8000", -32768}, {"&H7FFF", 32767}, {"&H10000", 65536},
      {"&HFFFFFFFF", -1}, {"&H80000000", -2147483648.0}, {"&", 0}, {"&H", 0}, {"&HXY", 0},
      {"&H-1", -1}, {"&H+10", 16}, {"& H1", 0}, {"  &H10", 16},
      // Suffixes that the value fits.
      {"5%", 5}, {"5 %", 5}, {"-32768%", -32768}, {"32767%", 32767}, {"40000&", 40000},
      {"2.5!", 2.5}, {"2.5#", 2.5}, {"!", 0}, {"&HFFFF%", -1}, {"&H10000&", 65536},
      {"1E2!", 100}, {"-2147483648&", -2147483648.0}, {"2147483647&", 2147483647.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(parse_number(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ParseNumber, ZeroIsAlwaysPositive) {
  EXPECT_FALSE(std::signbit(parse_number("-0")));
  EXPECT_FALSE(std::signbit(parse_number("-")));
  EXPECT_FALSE(std::signbit(parse_number("-1E-400")));
}

TEST(ParseNumber, RoundsCorrectlyToTheNearestDouble) {
  // Values that a power-of-ten loop rounds twice, and the halfway cases of the double.
  EXPECT_EQ(parse_number("9007199254740993"), 9007199254740992.0);
  EXPECT_EQ(parse_number("9007199254740995"), 9007199254740996.0);
  EXPECT_EQ(parse_number("2.2250738585072011E-308"), 2.2250738585072011e-308);
  EXPECT_EQ(parse_number("1.7976931348623155E308"), std::nextafter(DBL_MAX, 0.0));
  EXPECT_EQ(parse_number("0.1"), 0.1);
  EXPECT_EQ(parse_number("123456789012345678E-18"), 0.123456789012345678);
  // Whole numbers, read without an exponent, round the same way.
  EXPECT_EQ(parse_number("123456789012345678"), 123456789012345678.0);
  EXPECT_EQ(parse_number("-9007199254740993"), -9007199254740992.0);
  EXPECT_EQ(parse_number("999999999999999999"), 1e18);
}

TEST(ParseNumber, FailsOnOverflowAndOnSuffixesTheValueDoesNotFit) {
  struct Case {
    Text text;
    int number;
    // clang-format off
  } cases[] = {
      {"1E400", 6}, {"1E309", 6}, {"-1E309", 6}, {"2E308", 6}, {"1.7976931348623157E308", 6},
      {"5.5%", 13}, {"40000%", 13}, {"32768%", 13}, {"-32769%", 13}, {"5.%", 13},
      {"1E2%", 13}, {"3000000000&", 13}, {"%", 13}, {"-%", 13}, {"+&", 13}, {"E%", 13},
      {"1.5&", 13}, {"2147483648&", 13}, {"-2147483649&", 13},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_FAILURE(c.number, parse_number(c.text)) << c.text;
}

TEST(ParseNumber, ExaminesAtMost255BytesOfTheNumber) {
  Text digits(254, '0');
  EXPECT_EQ(parse_number("   " + digits + "7" + "8"), 7);
  EXPECT_EQ(parse_number(digits + "7"), 7);
  EXPECT_EQ(parse_number(digits + "07"), 0);
  EXPECT_EQ(parse_number("&H" + Text(254, '0') + "F" + "F"), 15);
}
