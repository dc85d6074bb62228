// The rotation through the list, run after run, through the built program.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

// Checks which line of tavok.txt a run of the built program shows and which position it leaves in
// tavok.pla. Each test fills a Board with a list and a starting position, runs the program there
// and examines the files it left. Positions count from 1; the one after the last entry shows the
// credit line and saves 1, which closes the circle. The position carries over through tavok.pla,
// so successive runs on one Board depend on their order.
const std::string credit = "       |15Dravik Software: " TAVOK_MAKER_ADDRESS;

// Runs tavok with a display file in the board and checks a clean end.
void run_once(const Board& board, const std::string& arguments = "8 show.ans") {
  // Colour and display path travel together in one argument string. A failed ASSERT leaves only
  // this helper, so the calling test still goes on to its own checks.
  Finished finished = run_tavok({arguments}, board.path());
  ASSERT_EQ(finished.status, 0) << finished.output << finished.errors;
  ASSERT_EQ(finished.output, "");
  ASSERT_EQ(finished.errors, "");
}

}  // namespace

TEST(Rotation, TheRoadOfOneRun) {
  Board board;
  board.make_directory("bbs/misc");
  board.write("tavok.txt", "Entry A\r\nEntry B, 16 bytes\r\nEnd\r\n");
  // Starting at 2 takes three runs through an entry, the credit line and the wrap: 2 shows Entry
  // B, 3 is past the two entries, 1 shows Entry A.
  board.write("tavok.pla", " 2 \r\n");

  // A lower-case path reaches the display file step in upper case, and is found again on disk.
  run_once(board, "8 " + board.path() + "/bbs/misc/show.ans");
  EXPECT_EQ(board.read("tavok.pla"), " 3 \r\n");
  EXPECT_EQ(board.read("bbs/misc/show.ans"), expected_display(padded("Entry B, 16 bytes")));
  EXPECT_EQ(board.read("bbs/misc/show.ans")->size(), 260u);

  run_once(board, "8 " + board.path() + "/bbs/misc/show.ans");
  EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
  // The 3 equals the length of the pipe code |15 in the credit line, characters that choose a
  // colour and take no column.
  EXPECT_EQ(board.read("bbs/misc/show.ans"), expected_display(padded(credit, 3)));

  run_once(board, "8 " + board.path() + "/bbs/misc/show.ans");
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
  EXPECT_EQ(board.read("bbs/misc/show.ans"), expected_display(padded("Entry A")));
  EXPECT_EQ(board.names(), (std::vector<std::string>{"bbs", "tavok.pla", "tavok.txt"}));
}

TEST(Rotation, AFullCycleShowsEveryEntryThenTheCreditLine) {
  Board board;
  board.write("tavok.txt", "one\r\n  two  \r\n|04three\r\nEnd\r\nnever\r\n");
  board.write("tavok.pla", " 1 \r\n");
  std::vector<std::string> shown = {padded("one"), padded("two"), padded("|04three", 3),
                                    padded(credit, 3), padded("one")};
  std::vector<std::string> saved = {" 2 \r\n", " 3 \r\n", " 4 \r\n", " 1 \r\n", " 2 \r\n"};
  // The Board outlives the loop: run 3 reads the 4 that run 2 saved and shows the credit line, and
  // run 4 is back at "one".
  for (std::size_t run = 0; run < shown.size(); ++run) {
    run_once(board);
    EXPECT_EQ(board.read("show.ans"), expected_display(shown[run])) << "run " << run;
    EXPECT_EQ(board.read("tavok.pla"), saved[run]) << "run " << run;
  }
}

TEST(Rotation, PositionsThatAreNotPlainCountsBehaveAsTheyRead) {
  struct Case {
    std::string position_file;
    std::string shown;
    std::string saved;
  } cases[] = {
      {"2", "B", " 3 "},           {"   2", "B", " 3 "},
      {"\r\n", " End", " 1 "},     {"abc\r\n", " End", " 1 "},
      {"x5", " End", " 1 "},       {"0", " End", " 1 "},
      {"-3", " End", "-2 "},       {"2.5", "B", " 3.5 "},
      {"3", "C", " 4 "},           {"4", credit, " 1 "},
      {"1E-50", " End", " 1 "},    {"5\n", credit, " 1 "},
      {"1\n2\r\n", credit, " 1 "}, {"&H2", "B", " 3 "},
      {"3.5", credit, " 1 "},      {" 2 \r\n 1 \r\n", "B", " 3 "},
  };
  for (const Case& c : cases) {
    Board board;
    board.write("tavok.txt", "A\r\nB\r\nC\r\n End\r\n");
    board.write("tavok.pla", c.position_file);
    run_once(board);
    std::string fitted = c.shown == credit ? padded(credit, 3) : padded(c.shown);
    EXPECT_EQ(board.read("show.ans"), expected_display(fitted)) << c.position_file;
    EXPECT_EQ(board.read("tavok.pla"), c.saved + "\r\n") << c.position_file;
  }
}

TEST(Rotation, ALinkedPositionFileIsUpdatedThroughItsLink) {
  Board board;
  board.make_directory("data");
  board.write("tavok.txt", "A\r\nB\r\nEnd\r\n");
  board.write("data/position", " 1 \r\n");
  ASSERT_EQ(::symlink("data/position", board.at("tavok.pla").c_str()), 0);
  run_once(board);
  // The second run shows that the link survived the first: with a plain file in its place,
  // data/position would not reach 3.
  run_once(board);
  EXPECT_EQ(board.read("data/position"), " 3 \r\n");
  struct stat status {};
  ASSERT_EQ(::lstat(board.at("tavok.pla").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(board.names(),
            (std::vector<std::string>{"data", "show.ans", "tavok.pla", "tavok.txt"}));
}

TEST(Rotation, ALinkToADisplayFileNotYetMadeMakesItWhereTheLinkPoints) {
  SKIP_FOR_WINDOWS_BUILD("symbolic links are the POSIX host's own");
  Board board;
  board.make_directory("data");
  board.write("tavok.txt", "A\r\nB\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  // The link dangles until the run creates its target; a relative target is resolved from the
  // link's own directory.
  ASSERT_EQ(::symlink("data/show.ans", board.at("show.ans").c_str()), 0);
  run_once(board);
  EXPECT_EQ(board.read("data/show.ans"), expected_display(padded("A")));
  struct stat status {};
  ASSERT_EQ(::lstat(board.at("show.ans").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST(Rotation, DriveLettersAndBackslashesNameTheSameFiles) {
  // The board's drive: C:, the one drive of a POSIX host, unless the host under test says
  // otherwise (wine shows the root directory as Z:).
  const char* drive = std::getenv("TAVOK_TEST_DRIVE");
  std::string letter = drive != nullptr ? drive : "c";
  Board board;
  board.make_directory("bbs/misc");
  board.write("tavok.txt", "Entry A\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  std::string path = board.path();
  for (char& byte : path) {
    if (byte == '/') byte = '\\';
  }
  run_once(board, "8 " + letter + ":" + path + "\\BBS\\Misc\\show.ANS");
  EXPECT_EQ(board.read("bbs/misc/show.ans"), expected_display(padded("Entry A")));
  // A relative name with backslashes, from the board's directory.
  run_once(board, "3 bbs\\misc\\SHOW.ANS");
  // The first run saved 2, past the single entry, so the credit line is due. Colour 3 is expected
  // as two digits, 03.
  EXPECT_EQ(board.read("bbs/misc/show.ans"), expected_display(padded(credit, 3), "03"));
}

TEST(Rotation, TwoPositionFilesThatDifferInCaseLoseNothing) {
  // One directory of a case-blind host view (wine's, a share's) can hold both spellings; such
  // a host may take them for one file, which then keeps the position.
  Board board;
  board.write("tavok.txt", "A\r\nB\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  board.write("TAVOK.PLA", " 1 \r\n");
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    Finished finished = run_tavok({"8 show.ans"}, board.path());
    EXPECT_TRUE(finished.status == 0 || finished.status == 70) << finished.output;
    int kept = 0;
    for (const char* name : {"tavok.pla", "TAVOK.PLA"}) {
      std::optional<std::string> position = board.read(name);
      // One spelling may be gone as long as the other holds a whole position; an empty or cut file
      // fails the check below.
      if (!position) continue;
      ++kept;
      EXPECT_TRUE(*position == " 1 \r\n" || *position == " 2 \r\n" || *position == " 3 \r\n")
          << name << ": " << testing::PrintToString(*position);
    }
    EXPECT_GE(kept, 1) << "the position was lost";
    std::vector<std::string> names = board.names();
    // With start 0, rfind can match only at the beginning, so this counts names that start with
    // .tavok- and wants none after each run.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.rfind(".tavok-", 0) == 0; }),
              0);
  }
}

TEST(Rotation, ABoardInAFolderNamedInAnyLanguageRuns) {
  // Cyrillic and Polish letters: a DOS code page has no form for them, the host has.
  Board board;
  std::string folder = "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87";
  board.make_directory(folder);
  board.write(folder + "/tavok.txt", "A\r\nEnd\r\n");
  board.write(folder + "/tavok.pla", " 1 \r\n");
  Finished finished = run_tavok({"8 show.ans"}, board.at(folder));
  EXPECT_EQ(finished.status, 0) << finished.output << finished.errors;
  EXPECT_EQ(board.read(folder + "/show.ans"), expected_display(padded("A")));
  EXPECT_EQ(board.read(folder + "/tavok.pla"), " 2 \r\n");
}
