// tavok-list remove and seek through the built programs: each leaves every byte of the list
// but the entry it takes out, and the next run of tavok shows the entry they say it shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

Finished list_tool(const std::vector<std::string>& arguments, const Board& board) {
  return run_program(TAVOK_LIST_BINARY, arguments, board.path());
}

// The entry that the next run of tavok shows, read from the display file it writes.
void expect_next_run_shows(const Board& board, const std::string& entry) {
  // This is a real run of tavok, so besides writing show.ans it moves the position in tavok.pla
  // on. A caller that wants to compare tavok.pla must read it before calling this.
  Finished run = run_tavok({"8 show.ans"}, board.path());
  // A failed ASSERT returns from this helper only; the calling test goes on with its next
  // statement. It also needs the helper to return void.
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  // The colour 8 given to the run above matches the frame colour expected_display uses when it is
  // given none, so the two change together.
  EXPECT_EQ(board.read("show.ans"), expected_display(padded(entry)));
}

}  // namespace

// The position is a number, not a name, so taking out an entry before it must lower it by one. At
// 3, removing entry 1 makes "three" the second entry, and tavok.pla has to say 2. Removing an
// entry after the position leaves the number right. Removing the very entry it names leaves it
// too: at 2, with "two" gone, 2 now means "three".
TEST(ListChange, RemoveTakesOneLineOutAndTheRotationGoesOnWhereItStood) {
  // CR alone and the lines after End are kept as they are; only the entry's line goes.
  const std::string list = "one\r\ntwo\rthree\r\n End \r\nafter\n";
  struct Case {
    std::string entry;     // the word given to remove
    std::string position;  // before
    std::string left;      // the list after
    std::string next;      // the entry the next run shows
    // The tavok.pla line is expected only in the first case, the one where the number has to be
    // rewritten; in the others the output ends with the removed entry.
    std::string says;      // all of standard output
  } cases[] = {
      {"1", " 3 \r\n", "two\rthree\r\n End \r\nafter\n", "three",
       "tavok.bak: the list as it was\nremoved entry 1: one\ntavok.pla: the next run shows "
       "entry 2, the one it was to show\n"},
      {"2", " 1 \r\n", "one\r\nthree\r\n End \r\nafter\n", "one",
       "tavok.bak: the list as it was\nremoved entry 2: two\n"},
      {"2", " 2 \r\n", "one\r\nthree\r\n End \r\nafter\n", "three",
       "tavok.bak: the list as it was\nremoved entry 2: two\n"},
      {"3", " 2 \r\n", "one\r\ntwo\r End \r\nafter\n", "two",
       "tavok.bak: the list as it was\nremoved entry 3: three\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + " at" + c.position);
    // A new board for each case keeps the backup's name at tavok.bak; on a shared one the second
    // removal would go to tavok.bak.2.
    Board board;
    board.write("tavok.txt", list);
    board.write("tavok.pla", c.position);
    Finished removed = list_tool({"remove", c.entry}, board);
    EXPECT_EQ(removed.status, 0) << removed.errors;
    EXPECT_EQ(removed.output, c.says);
    EXPECT_EQ(board.read("tavok.txt"), c.left);
    EXPECT_EQ(board.read("tavok.bak"), list);
    // The position's bytes are not compared in this test; the entry a real run shows stands in for
    // them.
    expect_next_run_shows(board, c.next);
  }
}

// The board starts without tavok.pla, so the first seek has to create it. The later ones overwrite
// what the run before them left, and the order 3, 1, 2 moves the position both back and forward.
TEST(ListChange, SeekWritesThePositionAsARunDoes) {
  Board board;
  board.write("tavok.txt", "one\r\ntwo\r\nthree\r\nEnd\r\n");
  for (const char* entry : {"3", "1", "2"}) {
    SCOPED_TRACE(entry);
    Finished sought = list_tool({"seek", entry}, board);
    EXPECT_EQ(sought.status, 0) << sought.errors;
    const char* names[] = {"one", "two", "three"};
    // Entries count from 1 and the array from 0: "3" reads names[2], "three".
    std::string name = names[std::stoi(entry) - 1];
    EXPECT_EQ(sought.output, "the next run shows entry " + std::string(entry) + ": " + name + "\n");
    // This has to come before the run below, which moves the position on.
    EXPECT_EQ(board.read("tavok.pla"), " " + std::string(entry) + " \r\n");
    expect_next_run_shows(board, name);
  }
  // Seek leaves the list alone, so even three of them make no backup.
  EXPECT_FALSE(board.read("tavok.bak"));
}

TEST(ListChange, RefusalsSayWhyAndChangeNothing) {
  struct Case {
    std::vector<std::string> words;
    std::string list;
    // 2 is for a wrong count of words or blank text, whatever the list holds; 1 is for a word that
    // names no entry, or for a list the command will not work on.
    int status;
    std::string says;  // the first line on standard error
  } cases[] = {
      {{"remove", "4"},
       "a\r\nb\r\nEnd\r\n",
       1,
       "remove takes an entry's number, 1 to 2 (tavok-list show numbers them); not \"4\"; "
       "nothing was changed"},
      {{"seek", "0"},
       "a\r\nb\r\nEnd\r\n",
       1,
       "seek takes an entry's number, 1 to 2 (tavok-list show numbers them); not \"0\"; "
       "nothing was changed"},
      {{"seek", "x"},
       "a\r\nb\r\nEnd\r\n",
       1,
       "seek takes an entry's number, 1 to 2 (tavok-list show numbers them); not \"x\"; "
       "nothing was changed"},
      {{"remove", "1"},
       "a\r\nEnd\r\n",
       1,
       "entry 1 is the list's only entry, and tavok fails on a list without one; add the new "
       "one first (tavok-list add TEXT), then remove this one; nothing was changed"},
      {{"remove", "1"},
       "a\nb\nEnd\n",
       1,
       "tavok.txt:1: an LF without a CR before it, which tavok reads as part of the line; make "
       "the line ends CR LF first: tavok-list fix; nothing was changed"},
      {{"seek", "1"},
       "\xEF\xBB\xBF"
       "a\r\nEnd\r\n",
       1,
       "tavok.txt is saved as UTF-8 with a byte-order mark; convert it first: tavok-list fix; "
       "nothing was changed"},
      {{"remove", "1"},
       "",
       1,
       "tavok.txt holds no entry: tavok fails with 62 on it; write the first: tavok-list add "
       "TEXT; nothing was changed"},
      {{"remove", "2"},
       "a\r\nb\x1a\r\nc\r\nEnd\r\n",
       1,
       "tavok.txt:2: a 0x1A byte: tavok reads nothing after it, so it counts other entries "
       "than the list holds; remove it first; nothing was changed"},
      {{"remove"}, "a\r\nEnd\r\n", 2, "remove takes one word, the number of the entry to take out"},
      {{"seek", "1", "2"},
       "a\r\nEnd\r\n",
       2,
       "seek takes one word, the number of the entry to show next; not 2"},
      {{"add", ""},
       "a\r\nEnd\r\n",
       2,
       "add needs the entry's text, and the words given are blank: the board would show an "
       "empty box"},
      {{"add", " ", ""},
       "a\r\nEnd\r\n",
       2,
       "add needs the entry's text, and the words given are blank: the board would show an "
       "empty box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Board board;
    board.write("tavok.txt", c.list);
    board.write("tavok.pla", " 1 \r\n");
    Finished refused = list_tool(c.words, board);
    EXPECT_EQ(refused.status, c.status);
    EXPECT_EQ(refused.output, "");
    // Only the first line is compared, so more may follow it. With no line feed at all, npos + 1
    // wraps to 0, the substring is empty and the comparison fails.
    EXPECT_EQ(refused.errors.substr(0, refused.errors.find('\n') + 1),
              "tavok-list: " + c.says + "\n");
    EXPECT_EQ(board.read("tavok.txt"), c.list);
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    // The exact set of names also rules out a backup or a half-made new file left behind.
    EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
  }
  // init "" is the same mistake, and makes no board.
  Board empty;
  Finished init = list_tool({"init", ""}, empty);
  EXPECT_EQ(init.status, 2);
  EXPECT_TRUE(empty.names().empty());
}

// Both removals take the last entry, so the position 1 stays right throughout. The second one must
// number the list as the first left it, where "two" is entry 2 of 2, and its backup holds that
// shorter list, not the first one.
TEST(ListChange, EachChangeKeepsTheListAsItStoodUnderANewName) {
  Board board;
  const std::string list = "one\r\ntwo\r\nthree\r\nEnd\r\n";
  board.write("tavok.txt", list);
  board.write("tavok.pla", " 1 \r\n");
  Finished first = list_tool({"remove", "3"}, board);
  EXPECT_EQ(first.status, 0) << first.errors;
  Finished second = list_tool({"remove", "2"}, board);
  EXPECT_EQ(second.status, 0) << second.errors;
  EXPECT_EQ(board.read("tavok.txt"), "one\r\nEnd\r\n");
  EXPECT_EQ(board.read("tavok.bak"), list);
  EXPECT_EQ(board.read("tavok.bak.2"), "one\r\ntwo\r\nEnd\r\n");
  EXPECT_NE(second.output.find("tavok.bak.2: the list as it was"), std::string::npos)
      << second.output;
}

TEST(ListChange, RemoveGoesThroughWhereThePositionCannotBeRead) {
  // The next entry is unknown then, or no entry (the End line, the credit line); the rotation is
  // left as it stands, as check would say.
  std::string long_line(40000, 'x');
  struct Case {
    const char* what;
    std::string list;
    std::string position;
    const char* number;
    std::string left;
  } cases[] = {
      {"an empty position file", "one\r\ntwo\r\nthree\r\nEnd\r\n", "", "1",
       "two\r\nthree\r\nEnd\r\n"},
      {"a position below 1", "one\r\ntwo\r\nEnd\r\n", " 0 \r\n", "1", "two\r\nEnd\r\n"},
      {"a position past the end", "one\r\ntwo\r\nEnd\r\n", " 3 \r\n", "1", "two\r\nEnd\r\n"},
      {"a line too long for tavok, removed", "one\r\ntwo\r\n" + long_line + "\r\nEnd\r\n",
       " 1 \r\n", "3", "one\r\ntwo\r\nEnd\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.write("tavok.txt", c.list);
    board.write("tavok.pla", c.position);
    Finished removed = list_tool({"remove", c.number}, board);
    EXPECT_EQ(removed.status, 0) << removed.errors;
    EXPECT_EQ(board.read("tavok.txt"), c.left);
    EXPECT_EQ(board.read("tavok.bak"), c.list);
    // The position must survive byte for byte, even where it is of no use. " 3 " names the End
    // line of a list of two; with entry 1 gone it is still " 3 ", not lowered as a readable
    // position would be.
    EXPECT_EQ(board.read("tavok.pla"), c.position);
  }
}

// 64 << 20 is 67,108,864 bytes, and the one added makes the smallest size past the limit. Truncate
// lengthens the file here: the short list stays at its start and zero bytes follow.
TEST(ListChange, AListPastWhatAChangeReadsWholeIsRefused) {
  Board board;
  board.write("tavok.txt", "one\r\ntwo\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  // A file of holes: its size is what counts, not the disk it takes.
  ASSERT_EQ(::truncate(board.at("tavok.txt").c_str(), (off_t{64} << 20) + 1), 0);
  // The first command spells out its type because the loop cannot deduce one from bare braces; the
  // other two then convert to it. One board serves all three, since a refusal leaves it as it was.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"add", "three"}, {"remove", "1"}, {"seek", "2"}}) {
    Finished run = list_tool(command, board);
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_NE(run.errors.find("tavok-list: tavok.txt: Out of string space: it holds more than 64 "
                              "MiB, far past any board's list: see what it holds with tavok-list "
                              "check, and mend or replace it first; nothing was changed\n"),
              std::string::npos)
        << run.errors;
  }
  EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
  // The seek to 2 would have written " 2 " here had it gone through.
  EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
}
