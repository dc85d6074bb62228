// What check says of lines that callers see otherwise than the sysop meant them: UTF-8 that
// tavok shows as CP437 (and never CP437 art whose bytes happen to form UTF-8), and lines
// after the End line, which tavok never reads; and what fix makes of them when asked.

#include <gtest/gtest.h>

#include <regex>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

Finished list_tool(const std::vector<std::string>& arguments, const Board& board) {
  return run_program(TAVOK_LIST_BINARY, arguments, board.path());
}

}  // namespace

TEST(ListFindings, ALineIsCalledUtf8OnlyWhereItIsCertain) {
  struct Case {
    std::string name;
    std::string line;     // line 2 of the list
    std::string finding;  // a regular expression for check's finding on it; empty: none
  } cases[] = {
      // CP437 box art "─│" is C4 B3, and "ĳ" in UTF-8: two bytes, and a character CP437 lacks.
      {"box art", "\xC4\xB3 menu \xC4\xB3", ""},
      {"box art of three bytes that is no UTF-8", "\xDA\xC4\xC4\xBF", ""},
      // A lead byte followed by another lead byte is no UTF-8 sequence.
      {"a lead byte before a lead byte", "na\xC3\xC3ve", ""},
      {"a lead byte at the end", "caf\xC3", ""},
      {"an overlong form", "\xC0\xAF slash", ""},
      {"two bytes, each character in CP437", "Caf\xC3\xA9",
       "UTF-8 text: the board shows \"Caf\xE2\x94\x9C\xE2\x8C\x90\" where \"Caf\xC3\xA9\" was "
       "meant; convert the list: tavok-list fix --from-utf8"},
      {"a dash of three bytes", "Caf\xC3\xA9 \xE2\x80\x94 \xC2\xBD",
       "UTF-8 text: the board shows \"Caf\xE2\x94\x9C\xE2\x8C\x90 \xCE\x93\xC3\x87\xC3\xB6 "
       "\xE2\x94\xAC\xE2\x95\x9C\" where \"Caf\xC3\xA9 \xE2\x80\x94 \xC2\xBD\" was meant; CP437 "
       "lacks \"\xE2\x80\x94\" \\(add writes \"-+\"\\); convert the list: tavok-list fix "
       "--from-utf8"},
      {"four bytes, twice", "\xF0\x9F\x98\x80 hi \xF0\x9F\x98\x80",
       "UTF-8 text: .* was meant; CP437 lacks \"\xF0\x9F\x98\x80\" \\(add refuses it\\); write it "
       "otherwise, then convert the list: tavok-list fix --from-utf8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.write("tavok.txt", "A\r\n" + c.line + "\r\nEnd\r\n");
    board.write("tavok.pla", " 1 \r\n");
    Finished checked = list_tool({"check"}, board);
    if (c.finding.empty()) {
      EXPECT_EQ(checked.status, 0);
      EXPECT_EQ(checked.output, "");
      continue;
    }
    EXPECT_EQ(checked.status, 1);
    EXPECT_TRUE(std::regex_match(checked.output, std::regex("tavok.txt:2: " + c.finding + "\n")))
        << checked.output;
  }
}

TEST(ListFindings, FixConvertsUtf8AsAddDoes) {
  Board board;
  board.write("tavok.txt", "A\r\nCaf\xC3\xA9 \xE2\x80\x94 \xC2\xBD\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  Finished fixed = list_tool({"fix", "--from-utf8"}, board);
  EXPECT_EQ(fixed.status, 0) << fixed.errors;
  std::string list = board.read("tavok.txt").value_or("");
  EXPECT_TRUE(std::regex_match(list, std::regex("A\r\nCaf\x82 -+ \xAB\r\nEnd\r\n"))) << list;
  EXPECT_EQ(list_tool({"check"}, board).output, "");
  // A character that add refuses stops the conversion, and nothing is changed.
  board.write("tavok.txt", "A\r\n\xE4\xB8\xAD\r\nEnd\r\n");
  Finished refused = list_tool({"fix", "--from-utf8"}, board);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors,
            "tavok-list: tavok.txt:2: character 1 (\"\xE4\xB8\xAD\") has no CP437 form the board "
            "could show; nothing was changed\n");
  EXPECT_EQ(board.read("tavok.txt"), "A\r\n\xE4\xB8\xAD\r\nEnd\r\n");
}

TEST(ListFindings, LinesAfterTheEndLineAreNamedAndFixTakesThemIn) {
  // As echo appends them: after End, with LF line ends.
  const std::string list = "one\r\nEnd\r\n\r\ntwo\nthree\n";
  Board board;
  board.write("tavok.txt", list);
  board.write("tavok.pla", " 1 \r\n");
  Finished checked = list_tool({"check"}, board);
  EXPECT_EQ(checked.status, 1);
  const std::string after = ": after the End line (line 2), so tavok never shows it: \"";
  EXPECT_EQ(checked.output,
            "tavok.txt:4: LF line ends: tavok reads every line up to the next CR "
            "as one; make them CR LF: tavok-list fix\ntavok.txt:4" +
                after +
                "two\"; to make the lines after End entries: "
                "tavok-list fix --after-end\ntavok.txt:5" +
                after +
                "three\"; to make the lines after End entries: tavok-list fix "
                "--after-end\n");
  // Without the option, fix leaves them where they are.
  EXPECT_EQ(list_tool({"fix"}, board).status, 0);
  EXPECT_EQ(board.read("tavok.txt"), "one\r\nEnd\r\n\r\ntwo\r\nthree\r\n");
  Finished fixed = list_tool({"fix", "--after-end"}, board);
  EXPECT_EQ(fixed.status, 0) << fixed.errors;
  EXPECT_EQ(fixed.output.substr(0, fixed.output.find('\n') + 1),
            "tavok.txt: 2 lines after the End line moved before it\n");
  EXPECT_EQ(board.read("tavok.txt"), "one\r\ntwo\r\nthree\r\nEnd\r\n\r\n");
  EXPECT_EQ(list_tool({"check"}, board).output, "");
  for (const char* entry : {"one", "two", "three"}) {
    Finished run = run_tavok({"8 show.ans"}, board.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(board.read("show.ans"), expected_display(padded(entry)));
  }
  // From a DOS editor's end mark on, nothing is text: blank lines and an end mark are clean.
  board.write("tavok.txt", "one\r\nEnd\r\n  \r\n\x1a\r\nnotes\r\n");
  board.write("tavok.pla", " 1 \r\n");
  EXPECT_EQ(list_tool({"check"}, board).output, "");
}
