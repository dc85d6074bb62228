// Times commands side by side: round after round, each command once a round, in an order
// shuffled afresh for each round (so that a change of load on the machine, and what one
// command leaves behind for the next, fall on all of them alike), with the position file set
// back before each run, outside the time taken.
//
//   interleave time RUNS POSITION -- COMMAND [;; COMMAND]...
//     One line per command: its median, 10th and 90th percentile in milliseconds.
//   interleave throughput SECONDS PARALLEL ROUNDS POSITION -- COMMAND [;; COMMAND]...
//     PARALLEL runs at once, each started again as soon as it ends, for SECONDS, each command
//     in turn, ROUNDS times: one line per command with the median, lowest and highest runs a
//     second.
//
// The commands run in the current directory, which holds the board; POSITION is the text
// written to tavok.pla before each run (time) or each stretch (throughput), a line end added.
// A command's words are separated by blanks. A run that fails ends the benchmark.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Command {
  std::string text;
  std::vector<std::string> words;
};

std::vector<Command> commands_of(int argc, char** argv, int first) {
  std::vector<Command> commands(1);
  for (int i = first; i < argc; ++i) {
    if (std::strcmp(argv[i], ";;") == 0) {
      commands.emplace_back();
      continue;
    }
    commands.back().words.push_back(argv[i]);
    commands.back().text += (commands.back().text.empty() ? "" : " ") + std::string(argv[i]);
  }
  return commands;
}

void set_position(const std::string& text) {
  std::string line = text + "\r\n";
  FILE* file = std::fopen("tavok.pla", "wb");
  if (file == nullptr || std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
      std::fclose(file) != 0) {
    std::perror("tavok.pla");
    std::exit(1);
  }
}

// Runs the command once with its streams on the null device.
void run_once(const Command& command) {
  std::vector<char*> argv;
  for (const std::string& word : command.words)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                     stream == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t child;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "interleave: %s failed (status %d)\n", command.text.c_str(), status);
    std::exit(1);
  }
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  double at = share * static_cast<double>(values.size() - 1);
  auto below = static_cast<std::size_t>(at);
  std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

int time_commands(int runs, const std::string& position, const std::vector<Command>& commands) {
  std::vector<std::vector<double>> times(commands.size());
  const int warmup = 3;
  // What one command leaves behind (the caches, the kernel's free pages) falls on the next
  // one: a command that always came after the same one (a shell that starts a dozen
  // processes, say) would always meet the same caches. So each round takes the commands in
  // an order of its own, and every command follows each of the others about equally often,
  // never itself. The order is the same from run to run of the benchmark.
  std::mt19937 shuffler(1);
  std::vector<std::size_t> order(commands.size());
  for (std::size_t c = 0; c < order.size(); ++c)
    order[c] = c;
  for (int round = 0; round < warmup + runs; ++round) {
    std::size_t last = order.back();
    std::shuffle(order.begin(), order.end(), shuffler);
    if (order.size() > 1 && order.front() == last) std::swap(order.front(), order.back());
    for (std::size_t c : order) {
      set_position(position);
      Clock::time_point start = Clock::now();
      run_once(commands[c]);
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (round < warmup) continue;
      times[c].push_back(ms);
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    std::printf("%.4f %.4f %.4f %s\n", percentile(times[c], 0.5), percentile(times[c], 0.1),
                percentile(times[c], 0.9), commands[c].text.c_str());
  }
  return 0;
}

int throughput(double seconds, int parallel, int rounds, const std::string& position,
               const std::vector<Command>& commands) {
  std::vector<std::vector<double>> rates(commands.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      set_position(position);
      std::atomic<long> done{0};
      Clock::time_point start = Clock::now();
      Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
      std::vector<std::thread> workers;
      for (int w = 0; w < parallel; ++w) {
        workers.emplace_back([&] {
          while (Clock::now() < end) {
            run_once(commands[c]);
            ++done;
          }
        });
      }
      for (std::thread& worker : workers)
        worker.join();
      double taken = std::chrono::duration<double>(Clock::now() - start).count();
      rates[c].push_back(static_cast<double>(done) / taken);
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    std::printf("%.0f %.0f %.0f %s\n", percentile(rates[c], 0.5), percentile(rates[c], 0.0),
                percentile(rates[c], 1.0), commands[c].text.c_str());
  }
  return 0;
}

int usage() {
  std::fputs(
      "usage: interleave time RUNS POSITION -- COMMAND [;; COMMAND]...\n"
      "       interleave throughput SECONDS PARALLEL ROUNDS POSITION -- COMMAND [;; COMMAND]...\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 6 && std::strcmp(argv[1], "time") == 0 && std::strcmp(argv[4], "--") == 0) {
    return time_commands(std::atoi(argv[2]), argv[3], commands_of(argc, argv, 5));
  }
  if (argc >= 8 && std::strcmp(argv[1], "throughput") == 0 && std::strcmp(argv[6], "--") == 0) {
    return throughput(std::atof(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5],
                      commands_of(argc, argv, 7));
  }
  return usage();
}
