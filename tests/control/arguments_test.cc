/*
 * Checks how the text after the program's name is read: one character for the colour, the rest for
 * the display path. parse_arguments fills a RunState and returns what was asked for,
 * mistaken_option names a word refused as an option, and colour_note words a hint when the first
 * character was probably not meant as the colour. Each table row gets a fresh RunState where one
 * is needed, so no row depends on another.
 */
#include "control/arguments.h"

#include <gtest/gtest.h>

#include "support/failure_matchers.h"

// After leading blanks, one character is always used up as the colour: "15 C:\X" gives colour 1
// and path "5 C:\X". In these rows 0 or a non-digit gives 8. The path loses its outer blanks but
// keeps tabs, and only its ASCII letters are raised. A CR or a null byte ends the tail.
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
    EXPECT_EQ(parse_arguments(state, c.tail), Asked::run) << c.tail;
    EXPECT_EQ(state.colour, c.colour) << c.tail;
    EXPECT_EQ(state.colour_code, c.colour_code) << c.tail;
    EXPECT_EQ(state.display_path, c.display_path) << c.tail;
  }
}

// Unlike the other non-digits, "%" does not fall back to 8 but fails with error 13, also after
// leading blanks.
TEST(Arguments, APercentSignAsColourIsATypeMismatch) {
  RunState state;
  EXPECT_FAILURE(13, parse_arguments(state, "%1 C:\\X"));
  EXPECT_FAILURE(13, parse_arguments(state, "  %"));
}

// Help and version words count only as the whole tail, blanks aside. In "\r8 x" the CR ends the
// tail at once, so it reads as empty.
TEST(Arguments, HelpAndVersionAreAskedForAndChangeNothing) {
  struct Case {
    Text tail;
    Asked asked;
  } cases[] = {
      {"", Asked::usage},          {"   ", Asked::usage},         {"\r8 x", Asked::usage},
      {" --help ", Asked::help},   {"-h", Asked::help},           {"/?", Asked::help},
      {"-?", Asked::help},         {"--Version", Asked::version}, {"-v", Asked::version},
      {"--helpx", Asked::mistake}, {"-vx", Asked::mistake},       {"-? x", Asked::run},
  };
  for (const Case& c : cases) {
    RunState state;
    EXPECT_EQ(parse_arguments(state, c.tail), c.asked) << c.tail;
    if (c.asked != Asked::run) {
      // Still empty, as not even the default "08" is stored.
      EXPECT_EQ(state.colour_code, "") << c.tail;
    }
  }
}

// Rows that are refused or fail in parse_arguments get no note, nor does "0 x", although 0 is read
// as 8. The note quotes the path in the case it was typed.
TEST(Arguments, ACommandLineThatMeantAnotherColourIsNoted) {
  struct Case {
    Text tail;
    std::string note;
  } cases[] = {
      {"8 /bbs/misc/oneliner.ans", ""},
      {"0 x", ""},
      {"", ""},
      {"--help", ""},
      {"%1 x", ""},
      {" /bbs/misc/oneliner.ans ",
       "the command line's first character, \"/\", is no digit, yet it was taken for the colour "
       "(8) and left out of the display path; give the colour first: tavok 8 "
       "/bbs/misc/oneliner.ans"},
      {"--bogus", ""},
      {"-1 x",
       "the command line's first character, \"-\", is no digit, yet it was taken for the colour "
       "(8) and left out of the display path; give the colour first: tavok 8 -1 x"},
      {"15 x.ans",
       "the colour is one digit, 1 to 9: \"15 x.ans\" is read as colour 1 and the display path "
       "\"5 x.ans\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colour_note(c.tail), c.note) << c.tail;
  }
}

// A first word is an option if it starts with "--", or if it is a dash, a letter and then only
// letters, digits or dashes. So "-C" is refused, but the colon in "-C:\X" and the dot in "-x.ans"
// make the dash a colour. A tab does not end the word, a CR does.
TEST(Arguments, UnknownOptionsAreUsageMistakesAndOtherDashesAColour) {
  struct Case {
    Text tail;
    std::string option;  // empty: no usage mistake
  } cases[] = {
      {"-x", "-x"},
      {" -help ", "-help"},
      {"-C /bbs/tavok show", "-C"},
      {"--bogus", "--bogus"},
      {"--usage", "--usage"},
      {"-- 8 x.ans", "--"},
      {"--=8", "--=8"},
      {"-a1-b x", "-a1-b"},
      {"-Az09", "-Az09"},  // the ends of each range of letters and digits
      {"-aZ", "-aZ"},
      {"-h x", "-h"},
      {"--version 2", "--version"},
      {"-x\r", "-x"},
      {"- C:\\X", ""},
      {"-C:\\X", ""},
      {"-1 X", ""},
      {"-x.ans", ""},
      {"-x\tshow", ""},
      {"-? x", ""},
      {"8 -x", ""},
      {"-", ""},
      {"--help", ""},
      {"-V", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mistaken_option(c.tail), c.option) << c.tail;
    RunState state;
    Asked asked = parse_arguments(state, c.tail);
    // Holds both ways: parse_arguments reports a mistake exactly where mistaken_option names a
    // word.
    EXPECT_EQ(asked == Asked::mistake, !c.option.empty()) << c.tail;
    if (asked == Asked::mistake) {
      EXPECT_EQ(state.colour_code, "") << c.tail;
    }
  }
}
