// What a good run asks of the host: each file opened once for each thing done with it, each
// spelling that is not there looked up once a run, and the board's directory listed only where a
// name is not found as spelled. Each of these is a round trip on a board kept on a network
// share, and a listing costs time with the number of names in the directory.

#include <gtest/gtest.h>

#include <map>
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

// The spellings looked up in vain more than once in the board's directory.
std::vector<std::string> missed_again(const std::vector<std::string>& calls) {
  const std::regex look("^newfstatat\\(3, \"([^\"]+)\".* = -1 ENOENT");
  std::map<std::string, int> looks;
  for (const std::string& call : calls) {
    std::smatch name;
    if (std::regex_search(call, name, look)) ++looks[name[1]];
  }
  std::vector<std::string> again;
  for (const auto& [name, count] : looks) {
    if (count > 1) again.push_back(name);
  }
  return again;
}

// A board whose names are spelled as tavok looks them up first, the display file there too.
void set_up_lower_case_board(const Board& board) {
  board.write("tavok.txt", "first entry\r\nsecond entry\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "");
}

std::string joined(const std::vector<std::string>& calls) {
  std::string trace;
  for (const std::string& call : calls)
    trace += call + "\n";
  return trace;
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
  // The list is spelled Tavok.Txt, which only a listing finds; the display file is new.
  const Case cases[] = {
      {"the list, read in one pass", R"(^openat\(.*"Tavok\.Txt")", 1},
      {"the position file, read once", R"(^openat\(.*"tavok\.pla", O_RDONLY)", 1},
      {"the position file, checked before it is replaced", R"(^openat\(.*"tavok\.pla", O_WRONLY)",
       1},
      {"the board's directory", R"(^openat\(.*O_DIRECTORY)", 1},
      {"the board's directory, listed once (each listing ends in an empty read)",
       R"(^getdents64\(.*\) = 0$)", 1},
      {"a directory set back to its start", R"(^lseek\()", 0},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(count_matching(calls.own, each.pattern), each.count) << each.what << "\n"
                                                                   << joined(calls.own);
  }
  EXPECT_EQ(missed_again(calls.own), std::vector<std::string>{}) << joined(calls.own);
}

TEST(SystemCalls, ARunWhoseNamesAreFoundAsSpelledListsNoDirectory) {
  SKIP_FOR_WINDOWS_BUILD("strace traces wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  SystemCalls calls = trace_good_run(set_up_lower_case_board);
  ASSERT_FALSE(calls.own.empty()) << "the good run was not traced";
  EXPECT_EQ(count_matching(calls.own, R"(^getdents64\()"), 0) << joined(calls.own);
  EXPECT_EQ(missed_again(calls.own), std::vector<std::string>{}) << joined(calls.own);
}
