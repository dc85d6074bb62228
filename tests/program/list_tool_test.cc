// tavok-list through the built programs: every board it makes or mends is one that tavok runs
// on cleanly, and what it says the next run writes is what the next run writes.

#include <gtest/gtest.h>

#include <regex>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

std::string repeated(const std::string& bytes, int times) {
  std::string all;
  for (int i = 0; i < times; ++i)
    all += bytes;
  return all;
}

Finished list_tool(const std::vector<std::string>& arguments, const Board& board) {
  return run_program(TAVOK_LIST_BINARY, arguments, board.path());
}

// tavok runs on the board as a board would run it, with no failure.
void expect_tavok_runs_cleanly(const Board& board) {
  Finished run = run_tavok({"8 show.ans"}, board.path());
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
}

}  // namespace

TEST(ListTool, InitMakesABoardTavokRunsOnAndNeverOverwritesOne) {
  Board board;
  Finished made = list_tool({"-C", board.at("new"), "init"}, board);
  EXPECT_EQ(made.status, 0) << made.errors;
  EXPECT_EQ(board.read("new/tavok.txt"), "Welcome to the board!\r\nEnd\r\n");
  EXPECT_EQ(board.read("new/tavok.pla"), " 1 \r\n");
  Finished again = list_tool({"-C", board.at("new"), "init", "other"}, board);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.errors.find("tavok-list: tavok.txt is here already"), std::string::npos);
  EXPECT_EQ(board.read("new/tavok.txt"), "Welcome to the board!\r\nEnd\r\n");
  // A position file in another case is the same file.
  Board other;
  other.write("TAVOK.PLA", " 3 \r\n");
  EXPECT_EQ(list_tool({"init"}, other).status, 1);
  EXPECT_EQ(other.names(), std::vector<std::string>{"TAVOK.PLA"});
  Finished run = run_tavok({"8 show.ans"}, board.at("new"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(board.read("new/show.ans"), expected_display(padded("Welcome to the board!")));
}

TEST(ListTool, AddStoresUtf8AsCp437BeforeTheEndLine) {
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string stored;  // the new list's second and third lines; empty: unchanged
    std::string says;    // a part of what it says
  } cases[] = {
      {{"Caf\xc3\xa9", "night"}, 0, "Caf\x82 night\r\n", "added entry 2: Caf\xc3\xa9 night"},
      {{"\xe2\x94\x82 box \xe2\x94\x82"}, 0, "\xb3 box \xb3\r\n", "added entry 2"},
      {{"\xe4\xb8\xad"}, 1, "", "character 1 of the entry has no CP437 form"},
      {{"two\nlines"}, 1, "", "an entry is one line"},
      {{std::string(80, 'w')}, 0, std::string(80, 'w') + "\r\n", "will be cut at 74"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Board board;
    board.write("tavok.txt", "first\r\nEnd\r\n");
    board.write("tavok.pla", " 1 \r\n");
    Finished added = list_tool(
        [&] {
          std::vector<std::string> arguments{"add"};
          arguments.insert(arguments.end(), c.words.begin(), c.words.end());
          return arguments;
        }(),
        board);
    EXPECT_EQ(added.status, c.status) << added.errors;
    EXPECT_NE((added.output + added.errors).find(c.says), std::string::npos)
        << added.output << added.errors;
    std::string expected =
        c.stored.empty() ? "first\r\nEnd\r\n" : "first\r\n" + c.stored + "End\r\n";
    EXPECT_EQ(board.read("tavok.txt"), expected);
    expect_tavok_runs_cleanly(board);
  }
  // A dash has a look-alike in CP437; a list with no End line gets one after the new entry.
  Board board;
  board.write("tavok.txt", "first\r\nsecond\r\n");
  EXPECT_EQ(list_tool({"add", "a \xe2\x80\x94 b"}, board).status, 0);
  std::string list = board.read("tavok.txt").value_or("");
  EXPECT_TRUE(std::regex_match(list, std::regex("first\r\nsecond\r\na -+ b\r\nEnd\r\n"))) << list;
}

TEST(ListTool, CheckNamesEachProblemByItsLine) {
  struct Case {
    std::string name;
    std::string list;
    std::string position;  // empty: no position file
    std::string finding;   // a regular expression for one line of the output
  } cases[] = {
      {"LF line ends", "A\nB\nEnd\n", " 1 \r\n", "tavok.txt:1: LF line ends: .*tavok-list fix"},
      {"CR CR LF", "A\r\nB\r\r\nEnd\r\n", " 1 \r\n", "tavok.txt:2: CR CR LF line end: .*"},
      {"no End", "A\r\nB\r\n", " 1 \r\n", "tavok.txt:2: no End line: this last line .*"},
      {"empty entry", "A\r\n  \r\nEnd\r\n", " 1 \r\n", "tavok.txt:2: an empty entry: .*"},
      {"cut", "A\r\n" + std::string(75, 'x') + "\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: the entry is 75 columns wide: it is cut at 74; .*"},
      {"long line", "A\r\n" + std::string(32767, 'x') + "\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: a line of 32767 bytes: tavok fails with 5 .*"},
      {"NUL", std::string("A\r\nB\0C\r\nEnd\r\n", 12), " 1 \r\n", "tavok.txt:2: a NUL byte: .*"},
      {"end mark", "A\r\nB\x1a\r\nEnd\r\n", " 1 \r\n", "tavok.txt:2: a 0x1A byte: .*"},
      {"UTF-8", "A\r\nCaf\xc3\xa9\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: bytes that look like UTF-8: the board shows them as CP437 "
       "\\(\"Caf\xe2\x94\x9c\xe2\x8c\x90\"\\); .*--from-utf8"},
      {"UTF-8 of four bytes", "A\r\nx \xf0\x9f\x98\x80\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: bytes that look like UTF-8: .*"},
      {"not a colour", "A\r\n|ZZred\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: \"\\|ZZ\" is no colour code .*"},
      {"not a digit", "A\r\n|1:red\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: \"\\|1:\" is no colour code .*"},
      {"below the digits", "A\r\n|/9red\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: \"\\|/9\" is no colour code .*"},
      {"no position", "A\r\nEnd\r\n", "", "tavok.pla:1: missing: the next run fails with 53; .*"},
      {"bad position", "A\r\nEnd\r\n", "5.5%\r\n",
       "tavok.pla:1: not a number \\(Type mismatch\\).*"},
      {"past the end", "A\r\nB\r\nEnd\r\n", " 9 \r\n",
       "tavok.pla:1: position 9 is past the end of the 2 entries: .*credit line.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.write("tavok.txt", c.list);
    if (!c.position.empty()) board.write("tavok.pla", c.position);
    Finished checked = list_tool({"check"}, board);
    EXPECT_EQ(checked.status, 1);
    EXPECT_TRUE(std::regex_search(checked.output, std::regex("(^|\n)" + c.finding + "\n")))
        << checked.output;
  }
}

TEST(ListTool, ACleanBoardIsCleanAndTheDisplayPathIsChecked) {
  Board board;
  board.make_directory("misc");
  // The highest colour, CP437 bytes that are no UTF-8, and the longest line tavok reads, as
  // wide as the box.
  board.write("tavok.txt", "|15Welcome ^Ahere\r\n|23\xc9= Second\r\n" + repeated("|15", 10896) +
                               "^A^A" + std::string(74, 'w') + "\r\n End \r\nafter\r\n");
  board.write("tavok.pla", " 4 \r\n");  // the wrap: shows the credit line
  Finished checked = list_tool({"check", "--display", board.at("misc/show.ans")}, board);
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(checked.output, "");
  for (const char* path : {"misc/one.1.ans", "nodir/show.ans"}) {
    Finished refused = list_tool({"check", "--display", board.at(path)}, board);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(std::regex_search(refused.output, std::regex("(Bad file name|Path not found)")))
        << refused.output;
  }
}

TEST(ListTool, FixMendsEveryLineEndOnceAndTavokRunsOnTheResult) {
  const std::string backup = "tavok.bak: the list as it was\n";
  const std::string made = "tavok.pla: made, at the first entry\n";
  struct Case {
    std::string list;
    std::string fixed;
    std::string says;  // all of it
  } cases[] = {
      {"A\nB\nEnd\n", "A\r\nB\r\nEnd\r\n", "tavok.txt: 3 line ends made CR LF\n" + backup + made},
      {"A\r\nB\nEnd\r\n", "A\r\nB\r\nEnd\r\n",
       "tavok.txt: 1 line ends made CR LF\n" + backup + made},
      {"A\r\r\nB\rC\nEnd", "A\r\nB\r\nC\r\nEnd\r\n",
       "tavok.txt: 3 line ends made CR LF\ntavok.txt: a CR LF after the last line\n" + backup +
           made},
      {"A\r\nB\r\n", "A\r\nB\r\nEnd\r\n",
       "tavok.txt: an End line added after line 2\n" + backup + made},
      {"A\r\nEnd\r\n", "A\r\nEnd\r\n", made},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list));
    Board board;
    board.write("tavok.txt", c.list);
    Finished fixed = list_tool({"fix"}, board);
    EXPECT_EQ(fixed.status, 0) << fixed.errors;
    EXPECT_EQ(board.read("tavok.txt"), c.fixed);
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    EXPECT_EQ(fixed.output, c.says);
    if (c.list != c.fixed) {
      EXPECT_EQ(board.read("tavok.bak"), c.list);
    }
    Finished again = list_tool({"fix"}, board);
    EXPECT_EQ(again.output, "nothing to fix\n");
    EXPECT_EQ(board.read("tavok.txt"), c.fixed);
    EXPECT_EQ(list_tool({"check"}, board).output, "");
    expect_tavok_runs_cleanly(board);
  }
  // From UTF-8, and a character that cannot be stored leaves the list as it was.
  Board plain;
  plain.write("tavok.txt", "A\nEnd\n");  // nothing to convert
  EXPECT_EQ(list_tool({"fix", "--from-utf8"}, plain).output,
            "tavok.txt: 2 line ends made CR LF\n" + backup + made);
  Board board;
  board.write("tavok.txt", "Caf\xc3\xa9\nEnd\n");
  Finished converted = list_tool({"fix", "--from-utf8"}, board);
  EXPECT_EQ(converted.status, 0);
  EXPECT_EQ(converted.output,
            "tavok.txt: 2 line ends made CR LF\ntavok.txt: 1 lines converted from UTF-8\n" +
                backup + made);
  EXPECT_EQ(board.read("tavok.txt"), "Caf\x82\r\nEnd\r\n");
  board.write("tavok.txt", "A\n\xe4\xb8\xad\nEnd\n");
  Finished refused = list_tool({"fix", "--from-utf8"}, board);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("tavok.txt:2: character 1"), std::string::npos) << refused.errors;
  EXPECT_EQ(board.read("tavok.txt"), "A\n\xe4\xb8\xad\nEnd\n");
}

TEST(ListTool, NextIsWhatTheNextRunWritesAndChangesNothing) {
  Board board;
  board.write("tavok.txt", "|15One\r\n^ATwo\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  for (int run = 0; run < 4; ++run) {  // one, two, the credit line, one
    SCOPED_TRACE(run);
    std::vector<std::string> before = board.names();
    std::optional<std::string> position = board.read("tavok.pla");
    Finished next = list_tool({"next", "4"}, board);
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(board.names(), before);
    EXPECT_EQ(board.read("tavok.pla"), position);
    Finished real = run_tavok({"4 show.ans"}, board.path());
    ASSERT_EQ(real.status, 0);
    EXPECT_EQ(board.read("show.ans"), next.output);
  }
}

TEST(ListTool, ShowMarksTheNextEntryAndWrongUsageIsTwo) {
  Board board;
  board.write("tavok.txt", "Caf\x82\r\n" + std::string(80, 'x') + "\r\nEnd\r\n");
  board.write("tavok.pla", " 2 \r\n");
  Finished shown = list_tool({"show"}, board);
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.output.find("    1  Caf\xc3\xa9  (4 columns)\n"), std::string::npos)
      << shown.output;
  EXPECT_NE(shown.output.find(">   2  xxx"), std::string::npos);
  EXPECT_NE(shown.output.find("(80 columns, cut at 74)"), std::string::npos);
  struct Wrong {
    std::vector<std::string> words;
    std::string says;  // the first line on standard error
  } wrongs[] = {
      {{}, "no command"},
      {{"bogus"}, "no such command: bogus"},
      {{"-x", "show"}, "unknown option -x"},
      {{"show", "extra"}, "show takes no words: extra"},
      {{"show", "-x"}, "show takes no option -x"},
      {{"add"}, "add needs the entry's text"},
  };
  for (const Wrong& wrong : wrongs) {
    Finished refused = list_tool(wrong.words, board);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.errors.substr(0, refused.errors.find('\n') + 1),
              "tavok-list: " + wrong.says + "\n");
  }
  Finished version = list_tool({"--version"}, board);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "tavok-list " TAVOK_VERSION_FOR_TESTS "\n");
}
