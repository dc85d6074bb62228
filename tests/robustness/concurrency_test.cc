// Many runs at once on one board directory, as several board nodes do at logon: none fails,
// and the position file is never seen torn. Two runs may show the same entry.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "robustness/checks.h"

TEST(Concurrency, ManyRunsAtOnceNeverFailOrTearThePositionFile) {
  Board board;
  board.write("tavok.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  const int rounds = 10;
  const int runs_per_round = 24;

  std::atomic<bool> running{true};
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (running) {
      std::string position = board.read("tavok.pla").value_or("<missing>");
      if (!is_number_line(position) && ++torn == 1) {
        std::printf("first torn position file: %s\n", testing::PrintToString(position).c_str());
      }
      ++reads;
    }
  });

  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::pair<pid_t, int>> children;
    for (int run = 0; run < runs_per_round; ++run) {
      int null = ::open("/dev/null", O_RDWR);
      pid_t child = ::fork();
      if (child == 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        if (::chdir(board.path().c_str()) != 0) ::_exit(126);
        ::execl(TAVOK_BINARY, TAVOK_BINARY, "8", "show.ans", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ::close(null);
      children.emplace_back(child, 0);
    }
    for (auto& [child, status] : children) {
      ::waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
  }
  running = false;
  reader.join();

  std::printf("concurrent runs: %d in rounds of %d; position file read %d times while they ran\n",
              rounds * runs_per_round, runs_per_round, reads.load());
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_TRUE(is_number_line(board.read("tavok.pla").value_or("")));
  EXPECT_EQ(board.names(), (std::vector<std::string>{"show.ans", "tavok.pla", "tavok.txt"}));
  // The display file is written in place and no run locks it, so two runs that write it at
  // the same instant can leave it mixed from both; the next run writes it whole again.
}
