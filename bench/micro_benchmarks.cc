// Micro-benchmarks of the rules a run spends its time in.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/fit_text.h"
#include "files/format_number.h"
#include "files/one_liner_list.h"
#include "files/parse_number.h"
#include "files/text_file.h"

namespace {

// A list file of 60-byte lines, some with pipe codes, in a directory of its own.
struct ListFile {
  std::string directory;
  std::size_t bytes = 0;

  /// With `escapes`, every line carries ANSI colour sequences (ESC bytes) as well.
  explicit ListFile(int lines, bool escapes = false) {
    char pattern[] = "/tmp/tvbXXXXXX";
    directory = ::mkdtemp(pattern);
    std::ofstream out(directory + "/tavok.txt", std::ios::binary);
    for (int i = 0; i < lines; ++i) {
      std::string line = (i % 3 == 0 ? "|15" : "") + std::string(escapes ? "\x1b[1;33m" : "") +
                         std::string("Line ") + std::to_string(i) + (escapes ? "\x1b[0m" : "");
      line.resize(58, '.');
      out << line << "\r\n";
      bytes += 60;
    }
  }
  ~ListFile() { std::filesystem::remove_all(directory); }

  /// Ends the list with its End line.
  void end() const {
    std::ofstream(directory + "/tavok.txt", std::ios::binary | std::ios::app) << "End\r\n";
  }
};

void read_line_throughput(benchmark::State& state) {
  ListFile list(20000);
  std::filesystem::current_path(list.directory);
  for (auto _ : state) {
    open_file(file_channel, "tavok.txt", FileMode::for_reading);
    while (!end_of_file(file_channel))
      benchmark::DoNotOptimize(read_line(file_channel));
    close_file(file_channel);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.bytes));
  std::filesystem::current_path("/");
}
BENCHMARK(read_line_throughput);

// Counting and selecting, per line of the list: the two passes of every run.
void count_entries_per_line(benchmark::State& state) {
  ListFile list(20000);
  list.end();
  std::filesystem::current_path(list.directory);
  for (auto _ : state) {
    RunState run;
    count_entries(run);
    benchmark::DoNotOptimize(run.entry_count);
  }
  state.SetItemsProcessed(state.iterations() * 20001);
  std::filesystem::current_path("/");
}
BENCHMARK(count_entries_per_line);

// The same with ESC bytes in every line: they are ordinary bytes to the line rules.
void count_entries_per_line_with_escapes(benchmark::State& state) {
  ListFile list(20000, true);
  list.end();
  std::filesystem::current_path(list.directory);
  for (auto _ : state) {
    RunState run;
    count_entries(run);
    benchmark::DoNotOptimize(run.entry_count);
  }
  state.SetItemsProcessed(state.iterations() * 20001);
  std::filesystem::current_path("/");
}
BENCHMARK(count_entries_per_line_with_escapes);

void select_entry_per_line(benchmark::State& state) {
  ListFile list(20000);
  std::filesystem::current_path(list.directory);
  for (auto _ : state) {
    RunState run;
    run.position = 19999;
    select_entry(run);
    benchmark::DoNotOptimize(run.entry_text);
  }
  state.SetItemsProcessed(state.iterations() * 19999);
  std::filesystem::current_path("/");
}
BENCHMARK(select_entry_per_line);

void parse_number_of_a_position(benchmark::State& state) {
  Text line = " 123456 ";
  for (auto _ : state)
    benchmark::DoNotOptimize(parse_number(line));
}
BENCHMARK(parse_number_of_a_position);

void parse_number_with_exponent(benchmark::State& state) {
  Text line = " 1.677722E+07 ";
  for (auto _ : state)
    benchmark::DoNotOptimize(parse_number(line));
}
BENCHMARK(parse_number_with_exponent);

void format_number_of_a_position(benchmark::State& state) {
  Single value = 123457;
  for (auto _ : state)
    benchmark::DoNotOptimize(format_number(value));
}
BENCHMARK(format_number_of_a_position);

void fit_text_of_an_entry(benchmark::State& state) {
  Text entry = "|15Welcome to the |11Midnight Relay|15 - online since 1994";
  for (auto _ : state) {
    RunState run;
    run.entry_text = entry;
    fit_text(run);
    benchmark::DoNotOptimize(run.entry_text);
  }
}
BENCHMARK(fit_text_of_an_entry);

}  // namespace

BENCHMARK_MAIN();
