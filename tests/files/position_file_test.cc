#include "files/position_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/board.h"
#include "support/failure_matchers.h"

// A position read ahead of the list is the run's position only while no other run has saved
// one since; otherwise the file is read again where the position is read.
TEST(PositionFile, APositionSavedWhileTheListIsCountedIsTheOneTaken) {
  struct Case {
    const char* what;
    const char* saved;  // written as another run saves, after the read ahead; or none
    Single position;
  } cases[] = {
      {"nothing saved since", nullptr, 3},
      {"another run's position put in its place", " 5 \r\n", 5},
      {"a longer number put in its place", " 12 \r\n", 1},  // past the 10 entries: wraps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.write("tavok.pla", " 3 \r\n");
    InsideBoard inside(board);
    std::optional<ReadAhead> read_ahead = expected_position();
    ASSERT_TRUE(read_ahead.has_value());
    EXPECT_EQ(read_ahead->position, 3);
    if (c.saved != nullptr) {
      // As a run saves: a new file renamed over the old one.
      board.write("new.tmp", c.saved);
      std::filesystem::rename(board.at("new.tmp"), board.at("tavok.pla"));
    }
    RunState state;
    state.entry_count = 10;
    read_position(state, read_ahead);
    EXPECT_EQ(state.position, c.position);
  }
}

TEST(PositionFile, APositionFileGoneSinceTheReadAheadFailsWhereThePositionIsRead) {
  Board board;
  board.write("tavok.pla", " 3 \r\n");
  InsideBoard inside(board);
  std::optional<ReadAhead> read_ahead = expected_position();
  ASSERT_TRUE(read_ahead.has_value());
  ASSERT_TRUE(std::filesystem::remove(board.at("tavok.pla")));
  RunState state;
  state.entry_count = 10;
  EXPECT_FAILURE(53, read_position(state, read_ahead));
}
