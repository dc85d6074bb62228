#include "files/one_liner_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "files/text_file.h"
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

// Runs of ordinary lines are passed over many at a time, counting and selecting; whatever
// ends a run (the terminator, the end mark, a line end other than CR LF, a byte the line rules
// drop, the end of the buffer) must count, and be selected, as it is line by line.
TEST(OneLinerList, LinesPassedInRunsCountAsOneByOne) {
  auto lines = [](int count, std::size_t width = 0) {
    std::string bytes;
    for (int number = 1; number <= count; ++number) {
      std::string line = "line " + std::to_string(number);
      line.resize(std::max(width, line.size()), '.');
      bytes += line + "\r\n";
    }
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    Single entry_count;
    Single end_seen;
    Text last_line;
  } cases[] = {
      {"the terminator", lines(200) + "End\r\n", 200, 1, "End"},
      {"the terminator within blanks", lines(200) + " End \r\nX\r\n", 200, 1, " End "},
      {"a line that starts like it", lines(200) + "Endless\r\nEnd\r\n", 201, 1, "End"},
      {"the end mark", lines(200) + "\x1a" + "End\r\n", 199, 0, "line 200"},
      {"a CR alone", lines(100) + "a\rb\r\nEnd\r\n", 102, 1, "End"},
      {"a CR alone last", lines(100) + "a\r", 100, 0, "a"},
      {"an LF inside a line", lines(100) + "a\nb\r\n", 100, 0, "a\nb"},
      {"a NUL inside a line", lines(100) + "a" + std::string(1, '\0') + "b\r\n", 100, 0, "ab"},
      {"no line end last", lines(100) + "tail", 100, 0, "tail"},
      {"lines across the buffer's end", lines(1000, 99) + "End\r\n", 1000, 1, "End"},
  };
  for (const Case& c : cases) {
    Counted counted = count(c.bytes);
    EXPECT_EQ(counted.entry_count, c.entry_count) << c.name;
    EXPECT_EQ(counted.end_seen, c.end_seen) << c.name;
    EXPECT_EQ(counted.last_line, c.last_line) << c.name;
    // The count leaves out the first line: the last line read is the one after it.
    EXPECT_EQ(entry_at(c.bytes, c.entry_count + 1), Text(trimmed(c.last_line))) << c.name;
  }
  // A CR, its LF, or the byte after them on each side of the end of the first two reads and
  // of the reads on each side of the first change of size; and the entry kept for a position
  // at either side of it.
  ReadSchedule schedule;
  std::size_t size = first_read_size;
  std::size_t read_end = 0;
  for (int read = 0; read <= reads_before_growing + 1; ++read) {
    read_end += size;
    size = schedule.after_full_read(size);
    if (read > 1 && read < reads_before_growing - 1) continue;
    for (std::size_t shift = 0; shift < 6; ++shift) {
      SCOPED_TRACE(testing::Message() << "read " << read << ", shift " << shift);
      // Lines of up to 1,000 bytes, then 10-byte lines, the fourth of them across the end.
      std::string bytes;
      int before = 0;
      for (std::size_t left = read_end - 40 + shift; left > 0; ++before) {
        std::size_t length = left - 2 <= 1000 ? left - 2 : 900;
        bytes += std::string(length, 'x') + "\r\n";
        left -= length + 2;
      }
      bytes += lines(20, 8) + "End\r\n";
      Counted counted = count(bytes);
      EXPECT_EQ(counted.entry_count, static_cast<Single>(before + 20));
      EXPECT_EQ(counted.last_line, "End");
      for (int line : {1, 2, 3, 4, 5, 20}) {
        Board board;
        board.write("tavok.txt", bytes);
        InsideBoard inside(board);
        RunState state;
        KeptEntry kept = count_entries_keeping(state, static_cast<Single>(before + line));
        put_list_away();
        EXPECT_TRUE(kept.kept);
        std::string expected = "line " + std::to_string(line);
        expected.resize(8, '.');
        EXPECT_EQ(kept.entry, expected) << line;
        EXPECT_EQ(entry_at(bytes, static_cast<Single>(before + line)), expected) << line;
      }
    }
  }
}

// The count goes up in single precision, which stops growing at 2^24: the lines past it count
// as nothing, in runs as one by one, and selecting a position there reads on until the list
// runs out.
TEST(OneLinerList, ACountPastSinglePrecisionStopsWhereOneByOneStops) {
  std::string bytes;
  bytes.reserve(2 * (16777216 + 8) + 5);
  for (int line = 0; line < 16777216 + 7; ++line)
    bytes += "\r\n";
  bytes += "End\r\n";
  Counted counted = count(bytes);
  EXPECT_EQ(counted.entry_count, 16777216.0f);
  EXPECT_EQ(counted.end_seen, 1);
  EXPECT_EQ(entry_at(bytes, 16777215.0f), "");
  EXPECT_FAILURE(62, entry_at(bytes, 16777216.0f));
}

TEST(OneLinerList, TheCreditLineNamesTheMaker) {
  RunState state;
  use_credit_line(state);
  EXPECT_EQ(state.entry_text, "       |15Dravik Software: " TAVOK_MAKER_ADDRESS);
}
