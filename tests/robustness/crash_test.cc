// The run is killed at every system call it makes in turn: the position file is always a
// whole number line, the old one or the new one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "robustness/checks.h"

namespace {

// A board of root's whose files belong to a user of its group (numbers of the test's own): a
// run of root stays root, and gives its new files that user as their owner.
void set_up_board_of_another_user(const Board& board) {
  set_up_board(board);
  ::chown(board.path().c_str(), 0, 20010);
  ::chmod(board.path().c_str(), 0775);
  for (const char* name : {"Tavok.Txt", "tavok.pla"}) {
    ::chown(board.at(name).c_str(), 20001, 20010);
    ::chmod(board.at(name).c_str(), 0664);
  }
}

}  // namespace

TEST(Crash, AKilledRunNeverLeavesATornPositionFile) {
  SKIP_FOR_WINDOWS_BUILD("strace stops wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  SystemCalls calls = trace_good_run();
  ASSERT_FALSE(calls.after_start.empty()) << "the good run was not traced";
  int kill_points = 0;
  int temporary_left = 0;
  for (const auto& [name, count] : calls.after_start) {
    if (name == "exit_group") continue;
    int before = calls.before_start[name];
    for (int call = 1; call <= count; ++call) {
      std::string injection = name + ":signal=SIGKILL:when=" + std::to_string(before + call);
      SCOPED_TRACE(injection);
      Board board;
      set_up_board(board);
      run_with_injection(board, injection);
      ++kill_points;
      std::string position = board.read("tavok.pla").value_or("");
      EXPECT_TRUE(position == " 1 \r\n" || position == " 2 \r\n")
          << testing::PrintToString(position);
      temporary_left += static_cast<int>(leftovers(board).size());
    }
  }
  std::printf("kill points tried: %d; runs that left their new position file behind: %d\n",
              kill_points, temporary_left);
  EXPECT_GT(kill_points, 20);
}

TEST(Crash, WhatKilledRunsLeftIsSweptWhoeverOwnsIt) {
  SKIP_FOR_WINDOWS_BUILD("strace stops wine's calls, not the program's");
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  SystemCalls calls = trace_good_run(set_up_board_of_another_user);
  ASSERT_FALSE(calls.after_start.empty()) << "the good run was not traced";
  int left = 0;
  int left_to_another_user = 0;
  for (const auto& [name, count] : calls.after_start) {
    if (name == "exit_group") continue;
    for (int call = 1; call <= count; ++call) {
      std::string injection =
          name + ":signal=SIGKILL:when=" + std::to_string(calls.before_start[name] + call);
      SCOPED_TRACE(injection);
      Board board;
      set_up_board_of_another_user(board);
      run_with_injection(board, injection);
      for (const std::string& leftover : leftovers(board)) {
        ++left;
        struct stat status {};
        ::lstat(board.at(leftover).c_str(), &status);
        if (status.st_uid != 0) ++left_to_another_user;
        // A minute later, as the sweep asks.
        std::filesystem::last_write_time(
            board.at(leftover),
            std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
      }
      // The next run shows the credit line, as the run that sweeps.
      board.write("tavok.pla", " 3 \r\n");
      Finished next = run_tavok({"8 show.ans"}, board.path());
      EXPECT_EQ(next.status, 0) << next.errors;
      EXPECT_EQ(leftovers(board), std::vector<std::string>{});
      EXPECT_TRUE(is_number_line(board.read("tavok.pla").value_or("")));
    }
  }
  std::printf("kill points that left a new file: %d, %d of them another user's\n", left,
              left_to_another_user);
  EXPECT_GT(left_to_another_user, 0);
}
