/*
 * Gives the robustness tests a prepared board, checks on what a run left there, and runs of tavok
 * under strace. trace_good_run learns which system calls a good run makes, split at the program's
 * own start, while run_with_injections has strace tamper with chosen calls. Neither log counts as
 * a leftover: one is the exempted file trace, the other goes to the null device.
 */
#include "robustness/checks.h"

#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

const char* const leak_check_off = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";

void set_up_board(const Board& board) {
  board.write("Tavok.Txt", "|15first entry\r\nsecond entry\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
}

bool is_number_line(const std::string& bytes) {
  // The pattern must cover all the bytes: " 1 \r\n" matches, while an empty file or one cut before
  // its CR LF doesn't.
  static const std::regex number_line("[ -][0-9.]+(E[+-][0-9]{2})? \r\n");
  return std::regex_match(bytes, number_line);
}

std::vector<std::string> leftovers(const Board& board) {
  std::vector<std::string> extra;
  for (const std::string& name : board.names()) {
    if (name != "Tavok.Txt" && name != "tavok.pla" && name != "show.ans" && name != "trace") {
      extra.push_back(name);
    }
  }
  return extra;
}

std::string strace_path() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

SystemCalls trace_good_run(void (*set_up)(const Board&)) {
  Board board;
  set_up(board);
  run_program(strace_path(),
              {"-qq", "-E", leak_check_off, "-o", board.at("trace"), TAVOK_BINARY, "8 show.ans"},
              board.path());
  // The program's own calls run from turning the interrupt key off at its start to putting the
  // new display file in its place at its end; what comes after is the runtime's (a leak
  // check, say), and the signals let through again.
  std::vector<std::string> lines;
  std::istringstream trace(board.read("trace").value_or(""));
  std::string line;
  std::size_t first = std::string::npos;
  std::size_t last = std::string::npos;
  while (std::getline(trace, line)) {
    // Leaves out strace's signal (---) and exit (+++) lines, which are no calls.
    if (line.find('(') == std::string::npos || line[0] == '-' || line[0] == '+') continue;
    // The first such line counts, but the last matching renameat below. Each index is taken before
    // push_back, so it is that line's own place.
    if (first == std::string::npos && line.rfind("rt_sigaction(SIGINT", 0) == 0) {
      first = lines.size();
    }
    if (line.rfind("renameat(", 0) == 0 && line.find("\"show.ans\")") != std::string::npos) {
      last = lines.size();
    }
    lines.push_back(line);
  }
  SystemCalls calls;
  // Without both marks the result stays empty, as the calls can't be split.
  if (first == std::string::npos || last == std::string::npos) return calls;
  for (std::size_t i = 0; i <= last; ++i) {
    std::string name = lines[i].substr(0, lines[i].find('('));
    ++(i < first ? calls.before_start : calls.after_start)[name];
    if (i >= first) calls.own.push_back(lines[i]);
  }
  return calls;
}

Finished run_with_injection(const Board& board, const std::string& injection) {
  return run_with_injections(board, {injection});
}

Finished run_with_injections(const Board& board, const std::vector<std::string>& injections) {
  std::vector<std::string> arguments = {"-qq", "-E", leak_check_off, "-o", "/dev/null"};
  for (const std::string& injection : injections) {
    arguments.push_back("-e");
    arguments.push_back("inject=" + injection);
  }
  arguments.push_back(TAVOK_BINARY);
  arguments.push_back("8 show.ans");
  return run_program(strace_path(), arguments, board.path());
}
