// A run that does not end in time is killed with every program it started: a command that
// hangs under a shell, or a program that closes its output and runs on, must fail its test,
// not hold it up or live on after it and slow every test after.

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/board.h"
#include "support/process.h"

namespace {

// True once the process is gone, or only waits to be reaped.
bool ended(int pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string number, name, state;
  return (stat >> number >> name >> state) && state == "Z";
}

struct Overstay {
  const char* what;
  const char* script;  ///< Writes the process numbers of what it starts to the file "started".
};

const Overstay overstays[] = {
    {"a shell waiting for a command while another holds its output",
     "sleep 60 & echo $! > started; sh -c 'echo $$ >> started; exec sleep 60'"},
    {"a program that has closed its output",
     "exec >/dev/null 2>&1; sleep 60 & echo $! > started; echo $$ >> started; wait"},
};

}  // namespace

TEST(Timeouts, ARunKilledForTakingTooLongTakesWhatItStartedWithIt) {
  for (const Overstay& overstay : overstays) {
    SCOPED_TRACE(overstay.what);
    Board board;
    auto started_at = std::chrono::steady_clock::now();
    Finished ran = run_program("/bin/sh", {"-c", overstay.script}, board.path(), "", 3);
    EXPECT_EQ(ran.signal, SIGKILL);
    // Killed at its limit, long before the minute its commands would take; a loaded machine
    // may take many seconds more to start and end them.
    EXPECT_LT(std::chrono::steady_clock::now() - started_at, std::chrono::seconds(40));
    std::istringstream started(board.read("started").value_or(""));
    std::vector<int> pids;
    for (int pid; started >> pid;)
      pids.push_back(pid);
    EXPECT_EQ(pids.size(), 2u) << "the script did not start both in time";
    for (int pid : pids) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!ended(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(ended(pid)) << "process " << pid << " outlived the run";
      if (!ended(pid)) ::kill(pid, SIGKILL);
    }
  }
}
