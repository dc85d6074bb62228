#ifndef TAVOK_TESTS_ROBUSTNESS_CHECKS_H
#define TAVOK_TESTS_ROBUSTNESS_CHECKS_H

#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

/// The board that the robustness tests run on: two entries, position 1, and a list file whose
/// name is spelled so that finding it reads the directory.
void set_up_board(const Board& board);

/// True when the bytes are one number line as the program writes it.
bool is_number_line(const std::string& bytes);

/// The names in the board that a run left behind besides its own files.
std::vector<std::string> leftovers(const Board& board);

/// The environment setting for a program run under strace: the leak checker cannot work under
/// a tracer (the sanitizer builds check leaks elsewhere). For strace's -E.
extern const char* const leak_check_off;

/// Where strace is, or empty when this machine has none.
std::string strace_path();

/// How often a good run calls each system call after the program itself has started (the
/// calls of the loader and the runtime before it are left out), and how often before.
struct SystemCalls {
  std::map<std::string, int> before_start;
  std::map<std::string, int> after_start;
  std::vector<std::string> own;  ///< The calls after the start, each as strace printed it.
};

/// Traces a good run on a board set up by `set_up` (set_up_board unless told).
SystemCalls trace_good_run(void (*set_up)(const Board&) = set_up_board);

/// Runs tavok under strace with one injection expression.
Finished run_with_injection(const Board& board, const std::string& injection);

/// Runs tavok under strace with each of these injection expressions.
Finished run_with_injections(const Board& board, const std::vector<std::string>& injections);

#endif
