#ifndef TAVOK_TESTS_SUPPORT_FAILURE_MATCHERS_H
#define TAVOK_TESTS_SUPPORT_FAILURE_MATCHERS_H

#include <gtest/gtest.h>

#include "shared/failure.h"

/// Success when running `statement` raises the numbered failure.
template <typename Statement>
testing::AssertionResult raises_failure(int expected_number, Statement statement) {
  try {
    statement();
  } catch (const Failure& raised) {
    if (raised.number == expected_number) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "raised failure " << raised.number << ", expected " << expected_number;
  }
  return testing::AssertionFailure() << "raised nothing, expected failure " << expected_number;
}

/// Checks that the statement raises the numbered failure; takes a message with <<.
#define EXPECT_FAILURE(expected_number, statement) \
  EXPECT_TRUE(raises_failure((expected_number), [&] { statement; })) << #statement << ": "

#endif
