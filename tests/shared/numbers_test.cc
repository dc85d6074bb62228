/*
 * Checks the two narrowing conversions, to a 16-bit integer and to a single, at the points where
 * rounding decides between a value and failure 6.
 */
#include "shared/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "support/failure_matchers.h"

TEST(Numbers, SixteenBitConversionRoundsTiesToEven) {
  struct Case {
    Single value;
    int expected;
  } cases[] = {
      {0.5f, 0},         {1.5f, 2},           {2.5f, 2},         {-0.5f, 0},
      {-1.5f, -2},       {-2.5f, -2},         {0.49f, 0},        {2.51f, 3},
      {32767.0f, 32767}, {-32768.0f, -32768}, {32767.4f, 32767}, {-32768.5f, -32768},
  };
  for (const Case& c : cases)
    EXPECT_EQ(to_int16(c.value), c.expected) << c.value;
}

TEST(Numbers, SixteenBitConversionOverflowsOutsideItsRange) {
  EXPECT_FAILURE(6, to_int16(32767.5f));  // the tie goes to 32768
  EXPECT_FAILURE(6, to_int16(32768.0f));
  EXPECT_FAILURE(6, to_int16(-32768.6f));
  EXPECT_FAILURE(6, to_int16(1e30f));
  EXPECT_FAILURE(6, to_int16(std::nanf("")));
}

TEST(Numbers, SingleRoundingOverflowsOnlyBeyondTheSingleRange) {
  EXPECT_EQ(to_single(3.4e38), 3.4e38f);
  // Singles just below FLT_MAX lie 2^104 apart, so 2^102 is a quarter step and rounds back. The
  // 2^103 used below is exactly half a step, and that tie goes to 2^128, out of range.
  EXPECT_EQ(to_single(static_cast<double>(FLT_MAX) + 0x1p102), FLT_MAX);
  EXPECT_EQ(to_single(-static_cast<double>(FLT_MAX)), -FLT_MAX);
  EXPECT_FAILURE(6, to_single(static_cast<double>(FLT_MAX) + 0x1p103));
  EXPECT_FAILURE(6, to_single(1e39));
  EXPECT_FAILURE(6, to_single(-1e39));
  EXPECT_EQ(to_single(1e-50), 0.0f);
  // Ties to even at the single's precision.
  EXPECT_EQ(to_single(16777217.0), 16777216.0f);
  // Singles are 2 apart here: 16777219 ties between 16777218 and 16777220 and goes up, where
  // 16777217 went down.
  EXPECT_EQ(to_single(16777219.0), 16777220.0f);
}
