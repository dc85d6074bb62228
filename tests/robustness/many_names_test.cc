// A board directory that holds a great many names (a member's doing, or years of files): a run
// whose names are found as spelled lists none of them, and the sweep of killed runs' new files
// runs once a rotation, in the run that shows the credit line. Bounded by generous limits, not
// timed: each run is killed after a minute.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "robustness/checks.h"
#include "robustness/shared_host.h"

namespace {

constexpr int plain_names = 100000;
constexpr int stale_names = 100000;

// Makes an empty file, dated `when`.
void make_file(const std::string& path, std::time_t when) {
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0) << path;
  const struct timespec dates[2] = {{when, 0}, {when, 0}};
  ::futimens(file, dates);
  ::close(file);
}

// Runs tavok on the board under strace and counts its listings of a directory (each ends in
// one read that finds nothing).
int listings_of_run(const Board& board, const Board& traces) {
  Finished traced = run_program(strace_path(),
                                {"-qq", "-E", leak_check_off, "-e", "trace=getdents64", "-o",
                                 traces.at("trace"), TAVOK_BINARY, "8 show.ans"},
                                board.path(), "", 60);
  EXPECT_EQ(traced.status, 0) << traced.errors;
  std::string calls = traces.read("trace").value_or("");
  int ends = 0;
  for (std::size_t at = calls.find(") = 0\n"); at != std::string::npos;
       at = calls.find(") = 0\n", at + 1)) {
    ++ends;
  }
  return ends;
}

}  // namespace

TEST(ManyNames, ARunListsNoneAndTheCreditLineRunSweepsOnce) {
  SKIP_FOR_WINDOWS_BUILD("strace traces wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  Board board;
  Board traces;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // Other names, and the new files of a killed run: over a minute old, its process gone.
  std::time_t old = std::time(nullptr) - 3600;
  for (int i = 0; i < plain_names; ++i)
    make_file(board.at("name" + std::to_string(i)), old);
  for (int i = 0; i < stale_names; ++i) {
    make_file(board.at(".tavok-" + std::to_string(gone) + "-" + std::to_string(i + 10) + "@" +
                       host + ".tmp"),
              old);
  }
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "");
  const std::size_t all = plain_names + stale_names + 3;

  EXPECT_EQ(listings_of_run(board, traces), 0);
  EXPECT_EQ(board.names().size(), all);
  board.write("tavok.pla", " 3 \r\n");  // past the last entry: the credit line
  EXPECT_EQ(listings_of_run(board, traces), 1);
  EXPECT_EQ(board.names().size(), all - stale_names);
  EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
}
