// What a good run asks of the host: each file opened once for each thing done with it, the
// board's directory listed once, and no name looked up that is not there. Each of these is a
// round trip on a board kept on a network share.

#include <gtest/gtest.h>

#include <regex>

#include "robustness/checks.h"

namespace {

int count_matching(const std::vector<std::string>& calls, const std::string& pattern) {
  const std::regex wanted(pattern);
  int count = 0;
  for (const std::string& call : calls)
    count += std::regex_search(call, wanted) ? 1 : 0;
  return count;
}

}  // namespace

TEST(SystemCalls, AGoodRunOpensEachFileOnceForEachUseAndListsItsDirectoryOnce) {
  SKIP_FOR_WINDOWS_BUILD("strace traces wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  SystemCalls calls = trace_good_run();
  ASSERT_FALSE(calls.own.empty()) << "the good run was not traced";
  struct Case {
    const char* what;
    const char* pattern;
    int count;
  };
  const Case cases[] = {
      {"the list, read in one pass", R"(^openat\(.*"Tavok\.Txt")", 1},
      {"the position file, read once", R"(^openat\(.*"tavok\.pla", O_RDONLY)", 1},
      {"the position file, checked before it is replaced", R"(^openat\(.*"tavok\.pla", O_WRONLY)",
       1},
      {"the board's directory", R"(^openat\(.*O_DIRECTORY)", 1},
      {"a lookup of a missing name", R"(= -1 ENOENT)", 0},
      {"a directory set back to its start", R"(^lseek\()", 0},
  };
  std::string trace;
  for (const std::string& call : calls.own)
    trace += call + "\n";
  for (const Case& each : cases) {
    EXPECT_EQ(count_matching(calls.own, each.pattern), each.count) << each.what << "\n" << trace;
  }
}
