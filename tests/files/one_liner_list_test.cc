#include "files/one_liner_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/board.h"
#include "support/failure_matchers.h"

namespace {

// The list file made of these lines, each ended by CR LF.
std::string list_of(std::initializer_list<const char*> lines) {
  std::string bytes;
  for (const char* line : lines)
    bytes += std::string(line) + "\r\n";
  return bytes;
}

struct Counted {
  Single entry_count;
  Single end_seen;
  Text last_line;
};

Counted count(const std::string& bytes) {
  Board board;
  board.write("TAVOK.TXT", bytes);
  InsideBoard inside(board);
  RunState state;
  count_entries(state);
  return {state.entry_count, state.end_seen, state.entry_text};
}

Text entry_at(const std::string& bytes, Single position) {
  Board board;
  board.write("tavok.txt", bytes);
  InsideBoard inside(board);
  RunState state;
  count_entries(state);
  state.position = position;
  select_entry(state);
  return state.entry_text;
}

}  // namespace

TEST(OneLinerList, CountsUpToTheTerminator) {
  struct Case {
    std::string bytes;
    Single entry_count;
    Single end_seen;
    Text last_line;
  } cases[] = {
      {list_of({"A", "B", "End"}), 2, 1, "End"},
      {list_of({"A", "End", "C"}), 1, 1, "End"},
      {list_of({"End", "A", "End"}), 2, 1, "End"},
      {list_of({"A", "B", "C"}), 2, 0, "C"},
      {list_of({"A", "B", ""}), 2, 0, ""},
      {list_of({"A", "   End   "}), 1, 1, "   End   "},
      {list_of({"A", "END", "end", "End.", "\tEnd", "End"}), 5, 1, "End"},
      {list_of({"A", "", "End"}), 2, 1, "End"},
      {"A\r\nB\r\n\x1a"
       "End\r\n",
       1, 0, "B"},
      {"A\r\nB", 1, 0, "B"},
  };
  for (const Case& c : cases) {
    Counted counted = count(c.bytes);
    EXPECT_EQ(counted.entry_count, c.entry_count) << testing::PrintToString(c.bytes);
    EXPECT_EQ(counted.end_seen, c.end_seen) << testing::PrintToString(c.bytes);
    EXPECT_EQ(counted.last_line, c.last_line) << testing::PrintToString(c.bytes);
  }
}

TEST(OneLinerList, ListsOfFewerThanTwoLinesCannotBeCounted) {
  for (const std::string& bytes :
       {std::string(""),
        std::string("\x1a"
                    "A\r\nEnd\r\n"),
        std::string("A\r\n"), std::string("A"), std::string("A\nB\nEnd\n")}) {
    EXPECT_FAILURE(62, count(bytes)) << testing::PrintToString(bytes);
  }
}

TEST(OneLinerList, SelectsTheTrimmedLineAtThePosition) {
  std::string list = list_of({"  A  ", "B", "", "\tC ", "End"});
  EXPECT_EQ(entry_at(list, 1), "A");
  EXPECT_EQ(entry_at(list, 2), "B");
  EXPECT_EQ(entry_at(list, 3), "");
  EXPECT_EQ(entry_at(list, 4), "\tC");
  EXPECT_EQ(entry_at(list, 2.5f), "B");
  EXPECT_EQ(entry_at(list_of({"End", "A", "End"}), 1), "End");
}

TEST(OneLinerList, APositionBelowOneKeepsTheLastLineCounted) {
  std::string list = list_of({"A", " End"});
  for (Single position : {0.0f, -3.0f, 0.5f})
    EXPECT_EQ(entry_at(list, position), " End");
}

TEST(OneLinerList, AListShortenedSinceCountingRunsOutOfLines) {
  Board board;
  board.write("tavok.txt", list_of({"A", "B", "C", "End"}));
  InsideBoard inside(board);
  RunState state;
  count_entries(state);
  board.write("tavok.txt", list_of({"A"}));
  state.position = 3;
  EXPECT_FAILURE(62, select_entry(state));
}

// Counting keeps the entry of the position expected and holds the list; selecting takes the
// copy, or reads the held list again, whatever became of the list's name meanwhile.
TEST(OneLinerList, SelectingAfterKeepingReadsTheListThatWasCounted) {
  enum class Change { none, rewritten_in_place, replaced };
  struct Case {
    const char* name;
    std::optional<Single> expected;
    Change change;
    Single position;
    Text entry;
  } cases[] = {
      {"the position expected", 2, Change::none, 2, "B"},
      {"another position", 2, Change::none, 3, "C"},
      {"the first line", 1, Change::none, 1, "A"},
      {"no position expected", std::nullopt, Change::none, 2, "B"},
      {"a position below 1", 2, Change::none, 0, "End"},
      {"the list rewritten in place", 2, Change::rewritten_in_place, 2, "Y"},
      {"the list replaced, same position", 2, Change::replaced, 2, "B"},
      {"the list replaced by a shorter one", 2, Change::replaced, 3, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.write("tavok.txt", list_of({"  A ", "B", "C", "End"}));
    InsideBoard inside(board);
    RunState state;
    KeptEntry kept = count_entries_keeping(state, c.expected);
    EXPECT_EQ(state.entry_count, 3);
    if (c.change == Change::rewritten_in_place) {
      board.write("tavok.txt", list_of({"X", "Y", "Z", "W", "End"}));
    } else if (c.change == Change::replaced) {
#ifdef _WIN32
      // Windows puts no file in the place of one that is open: the list cannot be replaced
      // while a run holds it.
      put_list_away();
      continue;
#endif
      board.write("new.txt", list_of({"X", "End"}));
      std::filesystem::rename(board.at("new.txt"), board.at("tavok.txt"));
    }
    state.position = c.position;
    select_kept_entry(state, kept);
    put_list_away();
    EXPECT_EQ(state.entry_text, c.entry);
  }
}

TEST(OneLinerList, TheCreditLineNamesTheMaker) {
  RunState state;
  use_credit_line(state);
  EXPECT_EQ(state.entry_text, "       |15Dravik Software: " TAVOK_MAKER_ADDRESS);
}
