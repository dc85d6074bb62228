/*
 * Holds format_number to exact strings for single-precision values, from the smallest denormal up
 * to FLT_MAX, with sign, rounding and notation covered by one table.
 */
#include "files/format_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

// Zero and positive values carry a leading blank, -0.0 included. Small values stay plain while
// seven decimals hold them: 1e-7f gives .0000001, but 1.5e-7f would need eight and becomes
// 1.5E-07.
TEST(FormatNumber, WritesSevenSignificantDigitsInPlainOrExponentNotation) {
  struct Case {
    Single value;
    Text text;
    // clang-format off
  } cases[] = {
      {1, " 1"}, {2, " 2"}, {10, " 10"}, {1e5f, " 100000"}, {1234567, " 1234567"},
      {9999999, " 9999999"}, {1e7f, " 1E+07"}, {10000001.0f, " 1E+07"}, {16777216.0f, " 1.677722E+07"},
      {12345678.0f, " 1.234568E+07"}, {0.5f, " .5"}, {2.5f, " 2.5"}, {3.5f, " 3.5"}, {-3, "-3"},
      {-0.5f, "-.5"}, {0, " 0"}, {0.1f, " .1"}, {123.456f, " 123.456"}, {0.001f, " .001"},
      {1e-7f, " .0000001"}, {1e-8f, " 1E-08"}, {1.5e-7f, " 1.5E-07"},
      {0.01234567f, " 1.234567E-02"}, {FLT_MAX, " 3.402823E+38"}, {-FLT_MAX, "-3.402823E+38"},
      {9.9999997e-5f, " .0001"}, {999999.94f, " 999999.9"}, {0.3333333f, " .3333333"},
      {std::nextafter(0.0f, 1.0f), " 1.401298E-45"}, {1e20f, " 1E+20"}, {-0.0f, " 0"},
      {1234567.5f, " 1234568"}, {120000000.0f, " 1.2E+08"}, {1200000, " 1200000"},
      {1999999.5f, " 2000000"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(format_number(c.value), c.text) << c.value;
}
