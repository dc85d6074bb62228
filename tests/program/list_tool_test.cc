// tavok-list through the built programs: every board it makes or mends is one that tavok runs
// on cleanly, and what it says the next run writes is what the next run writes.

#include <gtest/gtest.h>

#include <regex>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

// Each word reaches the tool as it stands, with no shell between, so empty words, line breaks and
// control bytes can be tested. The board is the working directory, from which relative paths
// start.
Finished list_tool(const std::vector<std::string>& arguments, const Board& board) {
  return run_program(TAVOK_LIST_BINARY, arguments, board.path());
}

// tavok runs on the board as a board would run it, with no failure.
void expect_tavok_runs_cleanly(const Board& board) {
  // This run is itself a change to the board: it writes show.ans and moves the position on. The
  // tests therefore call it last on a board, after what they compare.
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
  // The position file alone is enough to refuse, with no list there, and nothing is made first:
  // the names after it hold neither a tavok.txt nor a second position file.
  EXPECT_EQ(list_tool({"init"}, other).status, 1);
  EXPECT_EQ(other.names(), std::vector<std::string>{"TAVOK.PLA"});
  Finished run = run_tavok({"8 show.ans"}, board.at("new"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(board.read("new/show.ans"), expected_display(padded("Welcome to the board!")));
}

TEST(ListTool, AddStoresUtf8AsCp437BeforeTheEndLine) {
  // The words are joined by a space into one entry, and a refusal counts the characters of that
  // entry, not its bytes or words: in "ok" and a smiley, o is 1, k is 2, the space 3 and the
  // smiley 4. Of two characters with no CP437 form, the first is named. An entry of 80 columns is
  // stored whole, with a warning that it will be cut at 74.
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string stored;  // the new list's second and third lines; empty: unchanged
    std::string says;    // a part of what it says
  } cases[] = {
      {{"Caf\xc3\xa9", "night"}, 0, "Caf\x82 night\r\n", "added entry 2: Caf\xc3\xa9 night"},
      {{"\xe2\x94\x82 box \xe2\x94\x82"}, 0, "\xb3 box \xb3\r\n", "added entry 2"},
      {{"why?"}, 0, "why?\r\n", "added entry 2: why?"},
      {{"\xe4\xb8\xad"}, 1, "", "character 1 of the entry (\"\xe4\xb8\xad\") has no CP437 form"},
      {{"ok", "\xf0\x9f\x98\x80"},
       1,
       "",
       "character 4 of the entry (\"\xf0\x9f\x98\x80\") has no CP437 form"},
      {{"\xe4\xb8\xad", "\xf0\x9f\x98\x80"},
       1,
       "",
       "character 1 of the entry (\"\xe4\xb8\xad\") has no CP437 form"},
      {{"two\nlines"}, 1, "", "an entry is one line"},
      {{"end\x1amark"}, 1, "", "an entry is one line"},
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
  // The pattern takes one or more hyphens, so the test does not fix how many stand for the dash.
  // regex_match has to match the whole list, so nothing else may be in it.
  EXPECT_TRUE(std::regex_match(list, std::regex("first\r\nsecond\r\na -+ b\r\nEnd\r\n"))) << list;
  // tavok reads nothing after an end mark: an entry added behind one would never be shown.
  board.write("tavok.txt",
              "first\r\nse\x1a"
              "cond\r\nEnd\r\n");
  Finished behind = list_tool({"add", "third"}, board);
  EXPECT_EQ(behind.status, 1);
  EXPECT_EQ(behind.errors,
            "tavok-list: tavok.txt:2: a 0x1A byte: tavok reads nothing after it, so the new "
            "entry would never be shown; remove it first; nothing was changed\n");
  // The literal is broken after \x1a because the "c" that follows is a hex digit and would be
  // taken into the escape.
  EXPECT_EQ(board.read("tavok.txt"),
            "first\r\nse\x1a"
            "cond\r\nEnd\r\n");
}

TEST(ListTool, CheckNamesEachProblemByItsLine) {
  // `finding` is a regular expression, so a pipe or parenthesis meant as text is escaped: a bare
  // pipe would part the pattern in two and let half of it match. The two lengths are one past
  // their limits: 75 columns where 74 are shown, and 32,767 bytes where 32,766 can be read.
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
       "tavok.txt:2: UTF-8 text: the board shows \"Caf\xe2\x94\x9c\xe2\x8c\x90\" where "
       "\"Caf\xc3\xa9\" was meant; .*--from-utf8"},
      {"not a colour", "A\r\n|ZZred\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: \"\\|ZZ\" is no colour code .*"},
      {"a pipe at the end", "A\r\nred|1\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: \"\\|1\" is no colour code .*"},
      {"past the colours", "A\r\n|23a|24b\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: \"\\|24\" is no colour code \\(\\|00 to \\|23\\), yet it is counted as one "
       "and widens the box; write the colour, or no pipe"},
      {"only a line's first pipe that is no code: the last finding", "A\r\n|ZZ|YY\r\nEnd\r\n",
       " 1 \r\n", "tavok.txt:2: \"\\|ZZ\" is no colour code .*(?=\n$)"},
      {"a digit, then a byte below 0", "A\r\n|2/a\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: \"\\|2/\" is no colour code .*"},
      {"a digit, then a byte above 9", "A\r\n|0:a\r\nEnd\r\n", " 1 \r\n",
       "tavok.txt:2: \"\\|0:\" is no colour code .*"},
      {"no position", "A\r\nEnd\r\n", "", "tavok.pla:1: missing: the next run fails with 53; .*"},
      {"position of letters", "A\r\nEnd\r\n", "abc\r\n",
       "tavok.pla:1: not a number \\(\"abc\" reads as 0\\): the next run shows the End line "
       "itself, then the rotation starts again at the first entry; .*"},
      {"position 0", "A\r\nEnd\r\n", " 0 \r\n",
       "tavok.pla:1: a position below 1: the next run shows the End line itself, .*"},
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
    // The finding has to fill a line from its start to its newline, but other findings may stand
    // around it. The case of |ZZ|YY asks for more: its (?=\n$) holds that line to be the last, so
    // |YY may add none after it.
    EXPECT_TRUE(std::regex_search(checked.output, std::regex("(^|\n)" + c.finding + "\n")))
        << checked.output;
  }
}

TEST(ListTool, ACleanBoardIsCleanAndTheDisplayPathIsChecked) {
  Board board;
  board.make_directory("misc");
  // An entry as wide as the box is not cut. After End, the longest line tavok reads and end
  // marks: no entry, and no finding.
  board.write("tavok.txt", "|00|19|15Welcome ^Ahere|23\r\n" + std::string(74, 'w') +
                               "\r\n End \r\nafter\x1a\r\n" + std::string(32766, 'x') + "\r\n\x1a");
  // The list has two entries, so 3 is the End line's own place, where the rotation wraps and no
  // finding is due; position 9 in a list of two is a finding, as the test before has it.
  board.write("tavok.pla", " 3 \r\n");  // the wrap: shows the credit line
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
  // fix says its repairs first, then the backup, then the position file. The backup line comes
  // only with a changed list, and this one because none of the boards in the loop below starts
  // with a position file.
  const std::string made = "tavok.pla: made, at the first entry\n";
  struct Case {
    std::string list;
    std::string fixed;
    std::string says;  // all of it
  } cases[] = {
      {"A\nB\nEnd\n", "A\r\nB\r\nEnd\r\n", "tavok.txt: 3 line ends made CR LF\n" + backup + made},
      {"A\r\r\nB\rC\nEnd", "A\r\nB\r\nC\r\nEnd\r\n",
       "tavok.txt: 3 line ends made CR LF\ntavok.txt: a CR LF after the last line\n" + backup +
           made},
      {"A\r\nB\r\n", "A\r\nB\r\nEnd\r\n",
       "tavok.txt: an End line added after line 2\n" + backup + made},
      {"A\r\nEnd\r\n", "A\r\nEnd\r\n", made},
      // A DOS editor's end mark: an End line behind it would be read by nothing.
      {"A\r\nB\r\n\x1a", "A\r\nB\r\nEnd\r\n",
       "tavok.txt: the end mark (0x1A) at its end removed\ntavok.txt: an End line added after "
       "line 2\n" +
           backup + made},
      {"A\r\nEnd\r\n\x1a\r\n\x1a", "A\r\nEnd\r\n",
       "tavok.txt: the end mark (0x1A) at its end removed\n" + backup + made},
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
  // An end mark with text behind it: what was meant is the sysop's to say.
  Board marked;
  const std::string list = "A\r\nB\x1a\nC\r\nEnd\r\n";
  marked.write("tavok.txt", list);
  Finished refused = list_tool({"fix"}, marked);
  // Status 1 here does not mean that nothing was done: the LF after the end mark became CR LF, and
  // the list as it was went to tavok.bak. It means that something is left for the sysop to settle.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors,
            "tavok-list: tavok.txt:2: a 0x1A byte: tavok reads nothing after it; remove it, or "
            "the text after it if it is not meant to be shown\n");
  EXPECT_EQ(marked.read("tavok.txt"), "A\r\nB\x1a\r\nC\r\nEnd\r\n");
  EXPECT_EQ(marked.read("tavok.bak"), list);
  // A line too long for tavok: where to cut it is the sysop's to say too.
  marked.write("tavok.txt", "A\r\n" + std::string(32767, 'x') + "\r\nEnd\r\n");
  Finished too_long = list_tool({"fix"}, marked);
  EXPECT_EQ(too_long.status, 1);
  EXPECT_EQ(too_long.output, "");
  EXPECT_EQ(too_long.errors,
            "tavok-list: tavok.txt:2: a line of 32767 bytes: tavok fails with 5 at a line over "
            "32,766; shorten it\n");
  // From UTF-8 (the encodings have tests of their own).
  Board board;
  board.write("tavok.txt", "Caf\xc3\xa9\nEnd\n");
  Finished converted = list_tool({"fix", "--from-utf8"}, board);
  EXPECT_EQ(converted.status, 0);
  // Both lines had a bare LF, but only the first holds anything outside ASCII, so 2 line ends and
  // 1 converted line are counted. The accented letter, two bytes in UTF-8, becomes the single byte
  // 0x82.
  EXPECT_EQ(converted.output,
            "tavok.txt: 2 line ends made CR LF\ntavok.txt: 1 line converted from UTF-8\n" + backup +
                made);
  EXPECT_EQ(board.read("tavok.txt"), "Caf\x82\r\nEnd\r\n");
}

TEST(ListTool, AnEmptyListIsNeverCalledMendedAndAddStartsIt) {
  // An End line alone is a list tavok fails on, as it fails on an empty one.
  for (std::string list : {"", "\xFF\xFE", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(testing::PrintToString(list));
    Board board;
    board.write("tavok.txt", list);
    board.write("tavok.pla", " 1 \r\n");
    EXPECT_EQ(list_tool({"check"}, board).output,
              "tavok.txt:1: the list is empty: tavok fails with 62; write its first entry: "
              "tavok-list add TEXT\n");
    Finished fixed = list_tool({"fix"}, board);
    EXPECT_EQ(fixed.status, 1);
    EXPECT_EQ(fixed.errors,
              "tavok-list: tavok.txt holds no entry: tavok fails with 62 on it; write the first: "
              "tavok-list add TEXT; nothing was changed\n");
    EXPECT_EQ(board.read("tavok.txt"), list);
    EXPECT_FALSE(board.read("tavok.bak"));
    Finished added = list_tool({"add", "first"}, board);
    EXPECT_EQ(added.status, 0) << added.errors;
    EXPECT_EQ(board.read("tavok.txt"), "first\r\nEnd\r\n");
    EXPECT_EQ(list_tool({"check"}, board).output, "");
    expect_tavok_runs_cleanly(board);
  }
}

TEST(ListTool, NextIsWhatTheNextRunWritesAndChangesNothing) {
  Board board;
  board.write("tavok.txt", "|15One\r\n^ATwo\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  // The position goes 1, 2, 3 and back to 1, where 3 is the End line's place. Four runs thus cover
  // the whole rotation and its return to the start.
  for (int run = 0; run < 4; ++run) {  // one, two, the credit line, one
    SCOPED_TRACE(run);
    std::vector<std::string> before = board.names();
    std::optional<std::string> position = board.read("tavok.pla");
    // next has to come before tavok, whose run moves the position on, and with the same colour, 4,
    // as its output is compared byte for byte with show.ans. On the first pass show.ans is not
    // there yet, so a file made by next would show in the names.
    Finished next = list_tool({"next", "4"}, board);
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(board.names(), before);
    EXPECT_EQ(board.read("tavok.pla"), position);
    Finished real = run_tavok({"4 show.ans"}, board.path());
    // Stops the test at a failed run, since the later passes count on the position that this one
    // leaves.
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
  // Columns are counted in characters as the board shows them: 0x82 is one column, though it takes
  // two bytes when printed in UTF-8. The first of the four spaces stands where the next entry has
  // its ">".
  EXPECT_NE(shown.output.find("    1  Caf\xc3\xa9  (4 columns)\n"), std::string::npos)
      << shown.output;
  board.write("tavok.txt", "x\r\nEnd\r\n");
  EXPECT_NE(list_tool({"show"}, board).output.find("x  (1 column)\n"), std::string::npos);
  EXPECT_NE(shown.output.find(">   2  xxx"), std::string::npos);
  EXPECT_NE(shown.output.find("(80 columns, cut at 74)"), std::string::npos);
  struct Wrong {
    std::vector<std::string> words;
    std::string says;  // the first line on standard error
  } wrongs[] = {
      {{}, "no command given"},
      {{"bogus"}, "no such command: bogus"},
      {{"-x", "show"}, "no such option: -x"},
      {{"show", "extra"}, "show takes no words: extra"},
      {{"show", "-x"}, "show takes no option -x"},
      {{"add"}, "add needs the entry's text"},
  };
  for (const Wrong& wrong : wrongs) {
    Finished refused = list_tool(wrong.words, board);
    EXPECT_EQ(refused.status, 2);
    // Only the first line is compared. Without a newline find gives npos, npos + 1 wraps to 0, and
    // the empty text that results fails the comparison.
    EXPECT_EQ(refused.errors.substr(0, refused.errors.find('\n') + 1),
              "tavok-list: " + wrong.says + "\n");
  }
  Finished version = list_tool({"--version"}, board);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "tavok-list " TAVOK_VERSION_FOR_TESTS "\n");
}

TEST(ListTool, UsageMistakesSayWhatIsWrong) {
  // The board below is sound, so a refusal comes from the words alone. A -C with no word after it
  // and one with an empty word are told apart, and a control byte is said in escaped form: a CR
  // given to next comes back as \x0d.
  struct Case {
    std::vector<std::string> arguments;
    std::string says;  // the first line on standard error
  } cases[] = {
      {{}, "no command given"},
      {{"bogus"}, "no such command: bogus"},
      {{"-C"}, "-C needs the board's directory: tavok-list -C DIR COMMAND"},
      {{"-C", "", "init"},
       "-C needs the board's directory, and the word given is empty: tavok-list -C DIR COMMAND"},
      {{"-x", "show"}, "no such option: -x"},
      {{"check", "--display"},
       "--display needs the display file's path: tavok-list check --display PATH"},
      {{"check", "--from-utf8"}, "check takes no option --from-utf8"},
      {{"fix", "--from-utf8", "--from-utf16"},
       "fix converts from one encoding: --from-utf8 or --from-utf16"},
      {{"show", "extra"}, "show takes no words: extra"},
      {{"add"}, "add needs the entry's text"},
      {{"name"}, "name needs tavok's arguments, such as 8 /bbs/misc/oneliner.ans"},
      {{"next", "4", "5"}, "next takes one word at most, the frame colour; not 5"},
      {{"next", "\r"},
       "next takes the frame colour, a digit 1 to 9, as tavok's first argument; not \"\\x0d\""},
      {{"next", "x"},
       "next takes the frame colour, a digit 1 to 9, as tavok's first argument; not \"x\""},
  };
  Board board;
  board.write("tavok.txt", "A\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Finished wrong = list_tool(c.arguments, board);
    // Wrong usage is status 2, apart from the 1 of a board with problems, and standard output
    // stays empty, so a script that reads it gets no part of the usage text.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.output, "");
    EXPECT_EQ(wrong.errors.substr(0, wrong.errors.find('\n') + 1), "tavok-list: " + c.says + "\n");
    EXPECT_NE(wrong.errors.find("\nusage: tavok-list [-C DIR] COMMAND"), std::string::npos);
  }
  for (const char* version : {"-v", "--version"}) {
    Finished shown = list_tool({version}, board);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output, "tavok-list " TAVOK_VERSION_FOR_TESTS "\n");
  }
  Finished help = list_tool({"-h"}, board);
  EXPECT_EQ(help.status, 0);
  // rfind with a start of 0 can match at the very beginning only, so this asks that the help
  // starts with the usage line. Asked for, the usage goes to standard output; after a mistake it
  // goes to standard error.
  EXPECT_EQ(help.output.rfind("usage: tavok-list [-C DIR] COMMAND [ARGUMENTS]\n", 0), 0u);
  EXPECT_EQ(help.errors, "");
}

TEST(ListTool, EveryWriteIsCheckedTheCloseIncluded) {
  Board board;
  board.write("tavok.txt", "A\r\nB\r\n");  // check finds the missing End line
  board.write("tavok.pla", " 1 \r\n");
  // /dev/full can be opened but fails writes for want of space, and a short output kept in a
  // buffer may meet that only when it is flushed or closed. ">&-" closes standard output before
  // the tool starts. Each case needs a command with something to say, which for check is the
  // missing End line.
  struct Case {
    std::string command;  // for sh -c, in the board
    std::string says;     // all of standard error
  } cases[] = {
      {"show > /dev/full", "the device takes no more bytes"},
      {"next 4 > /dev/full", "the device takes no more bytes"},
      {"check > /dev/full", "the device takes no more bytes"},
      {"--help > /dev/full", "the device takes no more bytes"},
      {"-v > /dev/full", "the device takes no more bytes"},
      {"name 8 x.ans > /dev/full", "the device takes no more bytes"},
      {"show >&-", "it is closed, so nothing could be said; open it (>/dev/null to discard it)"},
      {"next >&-", "it is closed, so nothing could be said; open it (>/dev/null to discard it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // exec puts the tool in the shell's place, so the status and the errors are the tool's own.
    Finished failed =
        run_program("/bin/sh", {"-c", "exec " TAVOK_LIST_BINARY " " + c.command}, board.path());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.errors, "tavok-list: standard output: " + c.says + "\n");
  }
  // A closed standard output takes no file's place: fix writes the list, never its messages.
  Finished fixed =
      run_program("/bin/sh", {"-c", "exec " TAVOK_LIST_BINARY " fix >&-"}, board.path());
  EXPECT_EQ(fixed.status, 1);
  // A newly opened file gets the lowest free descriptor, which is 1 when standard output is closed
  // and nothing holds its place; messages written there would end up inside that file. The list
  // and the backup are therefore compared whole, though the status is 1 because the messages could
  // not be said.
  EXPECT_EQ(board.read("tavok.txt"), "A\r\nB\r\nEnd\r\n");
  EXPECT_EQ(board.read("tavok.bak"), "A\r\nB\r\n");
  // With nothing to say, a closed output is no failure.
  Finished clean =
      run_program("/bin/sh", {"-c", "exec " TAVOK_LIST_BINARY " check >&-"}, board.path());
  EXPECT_EQ(clean.status, 0) << clean.errors;
}

TEST(ListTool, InitMakesTheMissingDirectoriesOrSaysWhyNot) {
  Board board;
  Finished made = list_tool({"-C", board.at("bbs/tavok/new"), "init"}, board);
  EXPECT_EQ(made.status, 0) << made.errors;
  EXPECT_EQ(board.read("bbs/tavok/new/tavok.pla"), " 1 \r\n");
  board.write("file", "");
  Finished refused = list_tool({"-C", board.at("file/tavok"), "init"}, board);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors, "tavok-list: " + board.at("file/tavok") +
                                ": cannot make the directory: a directory on its path is missing "
                                "or is a file\n");
  // No other command makes a directory.
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"add", "x"},
                                             {"show"},
                                             {"check"},
                                             {"fix"},
                                             {"next"},
                                             {"name", "8", "x.ans"},
                                             {"remove", "1"},
                                             {"seek", "1"},
                                             {"edit"}}) {
    SCOPED_TRACE(command[0]);
    // -C comes before the command. Each command has the words it needs, so it is the missing
    // directory that stops it, with 1, and not a usage mistake, which would give 2.
    std::vector<std::string> arguments{"-C", board.at("none")};
    arguments.insert(arguments.end(), command.begin(), command.end());
    Finished elsewhere = list_tool(arguments, board);
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_EQ(elsewhere.errors, "tavok-list: " + board.at("none") +
                                    ": cannot work in it: no such directory (init makes a new "
                                    "board's directory)\n");
    EXPECT_FALSE(read_file(board.at("none")).has_value());
    EXPECT_EQ(board.names(), (std::vector<std::string>{"bbs", "file"}));
  }
}

TEST(ListTool, CheckOfAMissingListNeverStartsABoardInTheWrongPlace) {
  Board board;
  Finished nothing = list_tool({"check"}, board);
  EXPECT_EQ(nothing.status, 1);
  // With both files missing the directory is taken to be the wrong one, so the message names -C
  // and does not offer add, which would start a board here. As a finding of check it is on
  // standard output, not standard error.
  EXPECT_EQ(nothing.output, "tavok.txt:1: missing, and so is tavok.pla: " + board.path() +
                                " holds no board, and tavok run here fails with 53; name the "
                                "board's directory: tavok-list -C DIR check\n");
  // A position file shows that a board is here and has lost its list, so add is now offered; once
  // tavok.bak is there too, the message points to it first.
  board.write("tavok.pla", " 2 \r\n");
  Finished lost = list_tool({"check"}, board);
  EXPECT_EQ(lost.output,
            "tavok.txt:1: missing beside tavok.pla: tavok fails with 53; put the list back, or "
            "start a new one: tavok-list add TEXT\n");
  board.write("tavok.bak", "A\r\nEnd\r\n");
  EXPECT_EQ(list_tool({"check"}, board).output,
            "tavok.txt:1: missing beside tavok.pla: tavok fails with 53; put the list back "
            "(tavok.bak holds the list as it was before the last change), or start a new one: "
            "tavok-list add TEXT\n");
}
