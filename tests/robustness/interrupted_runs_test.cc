// Runs that a full disk, a signal or a kill stops midway: the position file is never emptied,
// no new file stays behind, and those that killed runs left are swept away.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "robustness/shared_host.h"

TEST(InterruptedRuns, ALinkedPositionFileIsNeverEmptiedByAFullDisk) {
  SKIP_FOR_WINDOWS_BUILD("wine follows a POSIX link unseen, and strace sees wine's calls");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* name;
    bool symbolic;
  } cases[] = {{"hard link", false}, {"symbolic link", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.make_directory("data");
    board.write("tavok.txt", good_list);
    board.write("data/position", " 1 \r\n");
    int linked = c.symbolic
                     ? ::symlink("data/position", board.at("tavok.pla").c_str())
                     : ::link(board.at("data/position").c_str(), board.at("tavok.pla").c_str());
    ASSERT_EQ(linked, 0);
    // The first write of the run is the new position.
    Finished finished = run_with_injection(board, "write:error=ENOSPC:when=1");
    EXPECT_EQ(finished.status, 61) << finished.output;
    EXPECT_EQ(board.read("data/position"), " 1 \r\n");
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    EXPECT_EQ(board.names(), (std::vector<std::string>{"data", "tavok.pla", "tavok.txt"}));
  }
}

TEST(InterruptedRuns, ASignalDuringTheSaveLeavesNoNewFileBehind) {
  SKIP_FOR_WINDOWS_BUILD("POSIX signals and strace reach wine, not the program");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // The position file's new file is flushed and renamed first, then the display file's.
  struct Case {
    std::string injection;
    std::string position;   // the position file afterwards
    bool signalled = true;  // the signal ends the run, at once or after the save
    std::size_t new_files_left = 0;
  };
  std::vector<Case> cases = {
      {"fsync:signal=SIGTERM:when=1", " 2 \r\n"},
      {"renameat:signal=SIGHUP:when=1", " 2 \r\n"},
      {"renameat:signal=SIGTERM:when=2", " 2 \r\n"},
      {"fchmod:signal=SIGQUIT:when=1", " 2 \r\n"},  // the new file's mode, with signals held
      {"write:signal=SIGUSR1:when=2", " 2 \r\n"},
      {"openat:signal=SIGALRM:when=4", " 1 \r\n"},
      // Ignored, so that a write past the file size limit fails as a full disk instead.
      {"fsync:signal=SIGXFSZ:when=1", " 2 \r\n", false},
      // A fault's signal is never held (one that the run raised itself could not wait): sent
      // from outside, it ends the run at once, as a kill does, and a later run sweeps the new
      // file.
      {"fsync:signal=SIGSEGV:when=1", " 1 \r\n", true, 1},
      {"fsync:signal=SIGBUS:when=1", " 1 \r\n", true, 1},
      {"fsync:signal=SIGILL:when=1", " 1 \r\n", true, 1},
      {"fsync:signal=SIGFPE:when=1", " 1 \r\n", true, 1},
  };
  // Every signal that ends a run waits while the position file is saved.
  for (const char* name :
       {"SIGHUP", "SIGQUIT", "SIGTERM", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF",
        "SIGXCPU", "SIGIO", "SIGSYS", "SIGTRAP", "SIGABRT", "SIGPWR", "SIGSTKFLT"})
    cases.push_back({std::string("fsync:signal=") + name + ":when=1", " 2 \r\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.injection);
    Board board;
    set_up_board(board);
    Finished finished = run_with_injection(board, c.injection);
    EXPECT_EQ(board.read("tavok.pla"), c.position);
    EXPECT_EQ(finished.signal != 0, c.signalled) << "status " << finished.status;
    EXPECT_EQ(leftovers(board).size(), c.new_files_left) << "status " << finished.status;
  }
}

TEST(InterruptedRuns, NewFilesThatKilledRunsLeftAreSweptAway) {
  SKIP_FOR_WINDOWS_BUILD(
      "a process number under wine is not the host's (the Windows unit tests sweep)");
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // Several killed runs, so that the directory lists one before the files that stay.
  std::vector<std::string> killed;
  for (int serial = 10; serial < 18; ++serial)
    killed.push_back(".tavok-" + std::to_string(gone) + "-" + std::to_string(serial) + "@" + host +
                     ".tmp");
  std::string fresh = ".tavok-" + std::to_string(gone) + "-2@" + host + ".tmp";
  std::string other_host = ".tavok-" + std::to_string(gone) + "-3@elsewhere.example.tmp";
  std::string running = ".tavok-" + std::to_string(::getpid()) + "-4@" + host + ".tmp";
  std::vector<std::string> old_files = killed;
  old_files.insert(old_files.end(), {other_host, running});
  Board board;
  set_up_board(board);
  auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const std::string& name : old_files) {
    board.write(name, " 9");
    std::filesystem::last_write_time(board.at(name), old);
  }
  board.write(fresh, " 9");

  // Only the run that shows the credit line sweeps, once a rotation.
  Finished showing_an_entry = run_tavok({"8 show.ans"}, board.path());
  EXPECT_EQ(showing_an_entry.status, 0);
  EXPECT_EQ(leftovers(board).size(), old_files.size() + 1);
  board.write("tavok.pla", " 3 \r\n");
  Finished finished = run_tavok({"8 show.ans"}, board.path());
  EXPECT_EQ(finished.status, 0);
  std::vector<std::string> expected = {fresh, running, other_host};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(leftovers(board), expected);
}
