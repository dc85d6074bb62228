/*
 * Gives fuzz targets a scratch directory and checks that abort, so that a broken rule ends the
 * process as a crash. Relative names land in that directory only once it has been entered.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

void enter_scratch_directory() {
  static bool entered = false;
  if (entered) return;
  // mkdtemp writes the finished name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/tvfXXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  std::filesystem::current_path(pattern);
  entered = true;
}

void write_scratch_file(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void require_number(const Failure& failure, std::initializer_list<int> allowed) {
  for (int number : allowed) {
    if (failure.number == number) return;
  }
  std::fprintf(stderr, "unexpected failure %d\n", failure.number);
  std::abort();
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}
