// The listing that the POSIX host keeps of a directory for a run: the names the run itself
// makes, renames into it and removes show in it at once, each once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/board.h"

namespace {

std::vector<std::string> listed(const Board& board) {
  platform::Result<std::vector<std::string>> names = platform::directory_entries(board.path());
  EXPECT_EQ(names.refusal, platform::Refusal::none);
  std::sort(names.value.begin(), names.value.end());
  return names.value;
}

}  // namespace

TEST(PosixListing, TheRunsOwnChangesShowInTheListingItKeeps) {
  platform::forget_directories();
  Board board;
  board.write("a", "");
  board.write("b", "");
  using Names = std::vector<std::string>;
  EXPECT_EQ(listed(board), (Names{"a", "b"}));
  // A name made, made again, renamed into place over another and removed.
  ASSERT_EQ(platform::create_empty(board.at("c")), platform::Refusal::none);
  EXPECT_EQ(listed(board), (Names{"a", "b", "c"}));
  ASSERT_EQ(platform::create_empty(board.at("c")), platform::Refusal::none);
  EXPECT_EQ(listed(board), (Names{"a", "b", "c"}));
  ASSERT_EQ(platform::create_empty(board.at("new")), platform::Refusal::none);
  ASSERT_EQ(platform::replace_file(board.at("new"), board.at("d")), platform::Refusal::none);
  EXPECT_EQ(platform::look_up(board.path(), "d").value.kind, platform::EntryKind::file);
  Names after_rename = listed(board);
  EXPECT_EQ(std::count(after_rename.begin(), after_rename.end(), "d"), 1);
  EXPECT_EQ(std::count(after_rename.begin(), after_rename.end(), "new"), 0);
  ASSERT_EQ(platform::remove_file(board.at("b")), platform::Refusal::none);
  after_rename = listed(board);
  EXPECT_EQ(std::count(after_rename.begin(), after_rename.end(), "b"), 0);
  EXPECT_EQ(platform::look_up(board.path(), "b").value.kind, platform::EntryKind::missing);
  platform::forget_directories();
}
