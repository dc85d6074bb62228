#include "control/arguments.h"

#include <gtest/gtest.h>

#include "support/failure_matchers.h"

TEST(Arguments, CommandTailsGiveColourCodeAndPath) {
  struct Case {
    Text tail;
    Single colour;
    Text colour_code;
    Text display_path;
  } cases[] = {
      {"8 C:\\BBS\\MISC", 8, "08", "C:\\BBS\\MISC"},
      {"8 c:\\bbs\\misc\\show.ans", 8, "08", "C:\\BBS\\MISC\\SHOW.ANS"},
      {"15 C:\\X", 1, "01", "5 C:\\X"},
      {"7", 7, "07", ""},
      {"0 C:\\X", 8, "08", "C:\\X"},
      {"C:\\X\\SHOW.ANS", 8, "08", ":\\X\\SHOW.ANS"},
      {"3c:\\x", 3, "03", "C:\\X"},
      {"   4   c:\\bbs\\misc   ", 4, "04", "C:\\BBS\\MISC"},
      {"9 C:\\MY FILES\\X", 9, "09", "C:\\MY FILES\\X"},
      {"\t", 8, "08", ""},
      {"\t\t x\t ", 8, "08", "\t X\t"},
      {"&1 C:\\X", 8, "08", "1 C:\\X"},
      {"# C:\\X", 8, "08", "C:\\X"},
      {"1 a\xe9z", 1, "01", "A\xe9Z"},
      {"2 /bbs/show.ans\rignored", 2, "02", "/BBS/SHOW.ANS"},
      {Text("5 x\0y", 5), 5, "05", "X"},
  };
  for (const Case& c : cases) {
    RunState state;
    parse_arguments(state, c.tail);
    EXPECT_EQ(state.colour, c.colour) << c.tail;
    EXPECT_EQ(state.colour_code, c.colour_code) << c.tail;
    EXPECT_EQ(state.display_path, c.display_path) << c.tail;
  }
}

TEST(Arguments, APercentSignAsColourIsATypeMismatch) {
  RunState state;
  EXPECT_FAILURE(13, parse_arguments(state, "%1 C:\\X"));
  EXPECT_FAILURE(13, parse_arguments(state, "  %"));
}
