// Many runs at once on one board directory, as several board nodes do at logon: none fails,
// and neither the position file nor the display file is ever seen empty, torn or mixed. Two
// runs may show the same entry.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "robustness/checks.h"
#include "support/display_bytes.h"

namespace {

const char* const entries[] = {"one", "two", "three", "four", "five"};

// Every display file that a run on the board can write.
std::set<std::string> possible_displays() {
  std::set<std::string> displays;
  for (const char* entry : entries)
    displays.insert(expected_display(padded(entry)));
  displays.insert(expected_display(padded("       |15Dravik Software: " TAVOK_MAKER_ADDRESS, 3)));
  return displays;
}

// Starts one run on the board with its streams on the null device.
pid_t start_run(const std::string& directory) {
  int null = ::open("/dev/null", O_RDWR);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(TAVOK_BINARY, TAVOK_BINARY, "8", "show.ans", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(null);
  return child;
}

}  // namespace

TEST(Concurrency, ManyRunsAtOnceNeverFailNorShowATornFile) {
  SKIP_FOR_WINDOWS_BUILD(
      "a reader under wine can find a file missing while the Windows host replaces it "
      "(WindowsConcurrency covers that host)");
  struct Case {
    const char* name;
    const char* position_file;  // where the position lives; tavok.pla links to it otherwise
  } cases[] = {{"plain board", "tavok.pla"}, {"position file behind a link", "data/position"}};
  const std::set<std::string> displays = possible_displays();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.make_directory("data");
    board.write("tavok.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nEnd\r\n");
    board.write(c.position_file, " 1 \r\n");
    if (std::string(c.position_file) != "tavok.pla") {
      ASSERT_EQ(::symlink(c.position_file, board.at("tavok.pla").c_str()), 0);
    }
    const int rounds = 10;
    const int runs_per_round = 24;

    std::atomic<bool> running{true};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::atomic<int> bad_displays{0};
    std::thread reader([&] {
      while (running) {
        std::string position = board.read("tavok.pla").value_or("<missing>");
        if (!is_number_line(position) && ++torn == 1) {
          std::printf("first torn position file: %s\n", testing::PrintToString(position).c_str());
        }
        std::optional<std::string> display = board.read("show.ans");
        if (display && displays.count(*display) == 0 && ++bad_displays == 1) {
          std::printf("first bad display file: %s\n", testing::PrintToString(*display).c_str());
        }
        ++reads;
      }
    });

    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
      std::vector<pid_t> children;
      for (int run = 0; run < runs_per_round; ++run)
        children.push_back(start_run(board.path()));
      for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
      }
    }
    running = false;
    reader.join();

    std::printf("%s: %d concurrent runs in rounds of %d; both files read %d times meanwhile\n",
                c.name, rounds * runs_per_round, runs_per_round, reads.load());
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(bad_displays, 0);
    EXPECT_TRUE(is_number_line(board.read("tavok.pla").value_or("")));
    EXPECT_EQ(displays.count(board.read("show.ans").value_or("")), 1u);
    EXPECT_EQ(board.names(),
              (std::vector<std::string>{"data", "show.ans", "tavok.pla", "tavok.txt"}));
  }
}

// An editor's save or tavok-list add puts a new list in the old one's place while runs go on
// (and the sysop sets the position back meanwhile): every run counts and selects from one and
// the same list, so none runs out of lines.
TEST(Concurrency, AListReplacedWhileRunsGoOnNeverRunsOutOfLines) {
  Board board;
  std::string long_list, short_list = "one\r\ntwo\r\nthree\r\nEnd\r\n";
  for (int entry = 1; entry <= 20000; ++entry)
    long_list += "entry " + std::to_string(entry) + " of the long list\r\n";
  long_list += "End\r\n";
  board.write("tavok.txt", long_list);
  board.write("tavok.pla", " 1 \r\n");

  // Puts a file in place in one step, as an editor or tavok-list does.
  auto replace = [&](const char* name, const std::string& bytes) {
    board.write("new.tmp", bytes);
    std::rename(board.at("new.tmp").c_str(), board.at(name).c_str());
  };
  std::atomic<bool> running{true};
  std::atomic<int> replacements{0};
  std::thread editor([&] {
    for (bool longer = false; running; longer = !longer) {
      replace("tavok.txt", longer ? long_list : short_list);
      if (longer) replace("tavok.pla", " 15000 \r\n");
      ++replacements;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::map<int, int> statuses;
  int runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<pid_t> children;
    for (int run = 0; run < 6; ++run)
      children.push_back(start_run(board.path()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (pid_t child : children) {
      ++statuses[wait_until(child, deadline)];
      ++runs;
    }
  }
  running = false;
  editor.join();

  std::printf("%d runs, six at a time, beside %d replacements of the list; %d ran out of lines\n",
              runs, replacements.load(), statuses[62]);
  EXPECT_GT(replacements, 10);
  EXPECT_EQ(statuses[62], 0);
  EXPECT_EQ(statuses[0], runs) << "every run ends well";
}
