#include "robustness/checks.h"

#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

void set_up_board(const Board& board) {
  board.write("Tavok.Txt", "|15first entry\r\nsecond entry\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
}

bool is_number_line(const std::string& bytes) {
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

SystemCalls trace_good_run() {
  Board board;
  set_up_board(board);
  run_program(strace_path(), {"-qq", "-o", board.at("trace"), TAVOK_BINARY, "8 show.ans"},
              board.path());
  SystemCalls calls;
  bool started = false;
  std::istringstream trace(board.read("trace").value_or(""));
  std::string line;
  while (std::getline(trace, line)) {
    std::size_t paren = line.find('(');
    if (paren == std::string::npos || line[0] == '-' || line[0] == '+') continue;
    std::string name = line.substr(0, paren);
    // The program's first own call: turning the interrupt key off.
    if (!started && line.rfind("rt_sigaction(SIGINT", 0) == 0) started = true;
    ++(started ? calls.after_start : calls.before_start)[name];
  }
  return calls;
}

Finished run_with_injection(const Board& board, const std::string& injection) {
  return run_program(strace_path(), {"-qq", "-o", "/dev/null", "-e", "inject=" + injection,
                                     TAVOK_BINARY, "8 show.ans"},
                     board.path());
}
