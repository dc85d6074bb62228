// A run that does not end in time is killed with every program it started: a command that
// hangs under a shell must fail its test, not live on after it and slow every test after.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/board.h"
#include "support/process.h"

namespace {

// True once the process is gone, or only waits to be reaped.
bool ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string number, name, state;
  return !(stat >> number >> name >> state) || state == "Z";
}

}  // namespace

TEST(Timeouts, ARunKilledForTakingTooLongTakesWhatItStartedWithIt) {
  Board board;
  Finished ran =
      run_program("/bin/sh", {"-c", "sleep 60 & echo $! > started; sleep 60"}, board.path(), "", 1);
  EXPECT_EQ(ran.signal, SIGKILL);
  std::optional<std::string> started = board.read("started");
  ASSERT_TRUE(started.has_value());
  int pid = std::stoi(*started);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ended(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ended(pid)) << "the shell's background sleep " << pid << " outlived the run";
  if (!ended(pid)) ::kill(pid, SIGKILL);
}
