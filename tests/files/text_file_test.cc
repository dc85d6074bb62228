#include "files/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/board.h"
#include "support/failure_matchers.h"

namespace {

// How a test reads the lines of a file.
enum class Reading {
  copied,  ///< read_line
  viewed,  ///< read_line_view, with an end test after each line, as counting does
};

// What reading a file gives: its lines, then "<62>" where the next read fails.
std::vector<Text> lines_of(const std::string& bytes, Reading reading = Reading::copied) {
  Board board;
  board.write("f.txt", bytes);
  InsideBoard inside(board);
  std::vector<Text> lines;
  open_file(file_channel, "f.txt", FileMode::for_reading);
  Text spill;
  for (int i = 0; i < 400; ++i) {
    try {
      if (reading == Reading::copied) {
        lines.push_back(read_line(file_channel));
        continue;
      }
      std::string_view line = read_line_view(file_channel, spill);
      end_of_file(file_channel);  // must leave the view whole
      lines.emplace_back(line);
    } catch (const Failure& failure) {
      lines.push_back("<" + std::to_string(failure.number) + ">");
      break;
    }
  }
  close_file(file_channel);
  return lines;
}

}  // namespace

TEST(TextFile, LineRules) {
  using Lines = std::vector<Text>;
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {"<62>"}},
      {"\x1a"
       "A\r\n",
       {"<62>"}},
      {"A\r\n", {"A", "<62>"}},
      {"A", {"A", "<62>"}},
      {"A\rB\r\n", {"A", "B", "<62>"}},
      {"A\nB\r\n", {"A\nB", "<62>"}},
      {"A\n\rB\r\n", {"A\n\rB", "<62>"}},
      {"A\n\n\rB\rC", {"A\n\n\rB", "C", "<62>"}},
      {"\r\n\nB\r\n", {"", "\nB", "<62>"}},
      {std::string("A\0B\r\n", 5), {"AB", "<62>"}},
      {"A\x1a"
       "B\r\n",
       {"A", "<62>"}},
      {"A\r\n\r\n", {"A", "", "<62>"}},
      {"A\r\r\nB", {"A", "", "B", "<62>"}},
      {"A\n", {"A\n", "<62>"}},
      {"\xb3\xc4|15^A\r\n", {"\xb3\xc4|15^A", "<62>"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines_of(c.bytes), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(lines_of(c.bytes, Reading::viewed), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(TextFile, LinesAcrossTheEndOfABlockAreReadWhole) {
  // Lines of 1,000 bytes fill the first block up to its last 4 bytes; the line after them
  // ends there in each way that a block's end can cut it.
  const std::size_t block = first_read_size;
  std::string filler;
  std::vector<Text> filler_lines;
  while (filler.size() + 1000 <= block - 4) {
    filler_lines.emplace_back(998, static_cast<char>('a' + filler_lines.size() % 26));
    filler += filler_lines.back() + "\r\n";
  }
  filler_lines.emplace_back(block - 4 - filler.size() - 2, 'g');
  filler += filler_lines.back() + "\r\n";
  auto with = [&](std::vector<Text> more) {
    std::vector<Text> lines = filler_lines;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  std::string long_line(30000, 'x');  // within the limit of a line, across the block's end
  struct Case {
    std::string bytes;
    std::vector<Text> lines;
  } cases[] = {
      {filler + "ab\r\nB", with({"ab", "B", "<62>"})},  // CR LF the block's last two bytes
      // ...and a whole block after it, which the next read puts where that line lay.
      {filler + "ab\r\n" + filler + filler, with({"ab"})},
      {filler + "abc\r\nB", with({"abc", "B", "<62>"})},  // the CR last, the LF in the next
      {filler + "a\r\nB\r\n", with({"a", "B", "<62>"})},
      {filler + "abc\r\n\nB\r", with({"abc", "\nB", "<62>"})},
      {filler + "abc\r\x1a", with({"abc", "<62>"})},
      {filler + long_line + "\r\nz", with({long_line, "z", "<62>"})},
  };
  for (int copy = 0; copy < 2; ++copy)
    cases[1].lines.insert(cases[1].lines.end(), filler_lines.begin(), filler_lines.end());
  cases[1].lines.push_back("<62>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(lines_of(c.bytes), c.lines);
    EXPECT_EQ(lines_of(c.bytes, Reading::viewed), c.lines);
  }
}

TEST(TextFile, UsualLinesArePassedManyAtATimeAsTheyWouldBeRead) {
  // Every usual line with a byte after it in the buffer that is not the end mark, up to the
  // most asked for and before a line whose first byte stops it; the next read goes on after.
  static constexpr auto stops_at_c = [](char first) { return first == 'C'; };
  struct Case {
    std::string bytes;
    std::uint64_t most;
    bool (*may_stop)(char);
    std::uint64_t passed;
    std::string last;  // the last line passed
    Text next;         // the line read after them
  } cases[] = {
      {"A\r\nB\rC\r\nD", 10, nullptr, 3, "C", "D"},  // not D: nothing follows it
      {"A\r\nB\rC\r\nD", 2, nullptr, 2, "B", "C"},
      {"A\r\nB\rC\r\nD", 10, stops_at_c, 2, "B", "C"},
      {"A\r\nB\r\n", 10, nullptr, 1, "A", "B"},      // the end of the file after B
      {"A\r\nB\r\n\x1a", 10, nullptr, 1, "A", "B"},  // the end mark after B
      {"A\nB\r\nC", 10, nullptr, 0, "", "A\nB"},     // an LF alone is no usual line
      {"", 10, nullptr, 0, "", "<62>"},
      {"\032A\r\nB\r\nC", 10, nullptr, 0, "", "<62>"},  // the data ends at the end mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " most " + std::to_string(c.most));
    Board board;
    board.write("f.txt", c.bytes);
    InsideBoard inside(board);
    open_file(file_channel, "f.txt", FileMode::for_reading);
    end_of_file(file_channel);  // fills the buffer, as the reading before a pass does
    std::string_view last;
    auto may_stop = c.may_stop ? c.may_stop : [](char) { return false; };
    EXPECT_EQ(pass_plain_lines(file_channel, c.most, may_stop, last), c.passed);
    EXPECT_EQ(last, c.last);
    Text spill;
    try {
      EXPECT_EQ(Text(read_line_view(file_channel, spill)), c.next);
    } catch (const Failure& failure) {
      EXPECT_EQ("<" + std::to_string(failure.number) + ">", c.next);
    }
    close_file(file_channel);
  }
  // A file open for writing has no lines to pass.
  Board board;
  InsideBoard inside(board);
  open_file(file_channel, "f.txt", FileMode::for_replacing);
  write_bytes(file_channel, "A\r\nB\r\nC\r\n");
  std::string_view last;
  EXPECT_EQ(pass_plain_lines(
                file_channel, 10, [](char) { return false; }, last),
            0u);
  close_file(file_channel);
  EXPECT_EQ(board.read("f.txt"), "A\r\nB\r\nC\r\n");
}

TEST(TextFile, ALineOverTheLimitIsAnIllegalFunctionCall) {
  EXPECT_EQ(lines_of(std::string(32766, 'x') + "\r\n")[0].size(), 32766u);
  EXPECT_EQ(lines_of(std::string(32767, 'x')), (std::vector<Text>{"<5>"}));
}

TEST(TextFile, EndOfFileConsumesNothing) {
  struct Case {
    std::string bytes;
    std::vector<bool> ends;  // end_of_file before each read, until it is true
  } cases[] = {
      {"", {true}},
      {"\x1a", {true}},
      {"A\r\n", {false, true}},
      {"A\r\n\x1a", {false, true}},
      {"A\r\n\r\n", {false, false, true}},
      {"A\r\n\n", {false, false, true}},
      {"A\r\n\r", {false, false, true}},
  };
  for (const Case& c : cases) {
    Board board;
    board.write("f.txt", c.bytes);
    InsideBoard inside(board);
    open_file(file_channel, "f.txt", FileMode::for_reading);
    for (bool expected : c.ends) {
      EXPECT_EQ(end_of_file(file_channel), expected) << testing::PrintToString(c.bytes);
      EXPECT_EQ(end_of_file(file_channel), expected);  // asking again changes nothing
      if (!expected) read_line(file_channel);
    }
    EXPECT_FAILURE(62, read_line(file_channel));
    close_file(file_channel);
  }
}

TEST(TextFile, NamesAreMatchedWithoutRegardToCase) {
  Board board;
  board.write("TaVoK.tXt", "one\r\n");
  InsideBoard inside(board);
  for (const char* name : {"tavok.txt", "TAVOK.TXT", "tavok.TXT", "./Tavok.Txt"}) {
    open_file(file_channel, name, FileMode::for_reading);
    EXPECT_EQ(read_line(file_channel), "one");
    close_file(file_channel);
  }
}

TEST(TextFile, WritingReplacesTheWholeFileAndAddsNothing) {
  Board board;
  board.write("old.ans", std::string(2000, 'o'));
  InsideBoard inside(board);
  open_file(file_channel, "OLD.ANS", FileMode::for_writing);
  close_file(file_channel);
  EXPECT_EQ(board.read("old.ans"), "");

  board.write("old.ans", std::string(2000, 'o'));
  open_file(file_channel, "old.ans", FileMode::for_writing);
  std::string text(1300, 'n');
  text +=
      "\x1a"
      "end";
  write_bytes(file_channel, text);
  // Until the buffer is first written out, the old contents are still there.
  close_file(file_channel);
  EXPECT_EQ(board.read("old.ans"), text);

  // A new file is created with its name in lower case.
  open_file(file_channel, "NEW.ANS", FileMode::for_writing);
  write_bytes(file_channel, "x");
  close_file(file_channel);
  EXPECT_EQ(board.read("new.ans"), "x");
}

TEST(TextFile, ModesAndChannelsAreChecked) {
  Board board;
  board.write("f.txt", "A\r\n");
  InsideBoard inside(board);
  EXPECT_FAILURE(52, open_file(0, "f.txt", FileMode::for_reading));
  EXPECT_FAILURE(52, open_file(256, "f.txt", FileMode::for_reading));
  EXPECT_FAILURE(52, read_line(file_channel));
  EXPECT_FAILURE(52, write_bytes(file_channel, "x"));
  EXPECT_FAILURE(52, end_of_file(file_channel));
  close_file(file_channel);  // a free channel: nothing happens
  close_file(0);             // nor one out of range
  close_file(256);

  open_file(file_channel, "f.txt", FileMode::for_reading);
  EXPECT_FAILURE(55, open_file(file_channel, "g.txt", FileMode::for_reading));
  EXPECT_FAILURE(55, open_file(3, "F.TXT", FileMode::for_writing));
  EXPECT_FAILURE(54, write_bytes(file_channel, "x"));
  close_file(file_channel);

  open_file(file_channel, "f.txt", FileMode::for_writing);
  EXPECT_FAILURE(54, end_of_file(file_channel));
  EXPECT_FAILURE(54, read_line(file_channel));
  close_all_files();
  EXPECT_EQ(board.read("f.txt"), "");
}

// A file held aside goes back only to a free channel, on the first channel and the last alike:
// put over a file open there, it would close that file unseen.
TEST(TextFile, AHeldFileGoesBackOnlyToAFreeChannel) {
  Board board;
  board.write("held.txt", "Held\r\n");
  board.write("other.txt", "Other\r\n");
  InsideBoard inside(board);
  for (int channel : {1, file_channel, 255}) {
    SCOPED_TRACE(channel);
    open_file(channel, "held.txt", FileMode::for_reading);
    hold_file(channel);
    open_file(channel, "other.txt", FileMode::for_reading);  // the channel is free again
    EXPECT_FALSE(take_up_held_file(channel));
    EXPECT_EQ(read_line(channel), "Other");
    close_file(channel);
    EXPECT_TRUE(take_up_held_file(channel));
    EXPECT_EQ(read_line(channel), "Held");
    close_file(channel);
    EXPECT_FALSE(take_up_held_file(channel));  // nothing is held any more
  }
}

TEST(TextFile, HostRefusalsBecomeNumberedFailures) {
  Board board;
  board.make_directory("dir");
  board.write("f.txt", "x");
  InsideBoard inside(board);
  struct Case {
    Text name;
    FileMode mode;
    int number;
  } cases[] = {
      {"absent.txt", FileMode::for_reading, 53},   {"nodir\\x.txt", FileMode::for_reading, 76},
      {"nodir\\x.txt", FileMode::for_writing, 76}, {"f.txt\\x.txt", FileMode::for_writing, 76},
      {"dir", FileMode::for_reading, 75},          {"dir", FileMode::for_writing, 75},
      {"dir", FileMode::for_replacing, 75},        {"", FileMode::for_writing, 52},
      {"a*.txt", FileMode::for_writing, 64},       {"PIPE:", FileMode::for_writing, 68},
      {"KYBD:", FileMode::for_writing, 54},        {"SCRN:", FileMode::for_reading, 54},
  };
  for (const Case& c : cases) {
    EXPECT_FAILURE(c.number, open_file(file_channel, c.name, c.mode)) << c.name;
  }
  // Every failed open leaves the channel free.
  open_file(file_channel, "f.txt", FileMode::for_reading);
  close_file(file_channel);
}

TEST(TextFile, ReplacingSwapsTheFileInAtClosingAndKeepsItsSpelling) {
  Board board;
  board.write("Tavok.Pla", " 7 \r\n");
  InsideBoard inside(board);
  open_file(file_channel, "TAVOK.PLA", FileMode::for_replacing);
  write_bytes(file_channel, " 8 \r\n");
  // Until it is closed the old file is untouched, and the new bytes wait beside it.
  EXPECT_EQ(board.read("Tavok.Pla"), " 7 \r\n");
  close_file(file_channel);
  EXPECT_EQ(board.read("Tavok.Pla"), " 8 \r\n");
  EXPECT_EQ(board.names(), std::vector<std::string>{"Tavok.Pla"});
}

TEST(TextFile, AnAbandonedReplacementLeavesTheOldFileAndNoTrace) {
  Board board;
  board.write("tavok.pla", " 7 \r\n");
  InsideBoard inside(board);
  open_file(file_channel, "tavok.pla", FileMode::for_replacing);
  write_bytes(file_channel, std::string(1500, '9'));
  close_all_files();
  EXPECT_EQ(board.read("tavok.pla"), " 7 \r\n");
  EXPECT_EQ(board.names(), std::vector<std::string>{"tavok.pla"});
}
