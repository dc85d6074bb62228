// The run is killed at every system call it makes in turn: the position file is always a
// whole number line, the old one or the new one.

#include <gtest/gtest.h>

#include "robustness/checks.h"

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
