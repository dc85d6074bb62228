// A run that the host gives too little memory ends with failure 14 and its full diagnostic line,
// the file it was working on and what to do, like every other failure.

#include <gtest/gtest.h>

#include <string>

#include "robustness/shared_host.h"
#include "support/report_pattern.h"

TEST(OutOfMemory, ARunOutOfMemoryNamesTheFileAndWhatToDo) {
  SKIP_FOR_WINDOWS_BUILD("the address space limit is the POSIX host's");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
  Board board;
  board.write("tavok.txt", good_list);
  // From a limit too small to start the program to one it runs under, in steps: the runs in
  // between run out of memory somewhere on the way.
  int out_of_memory = 0;
  bool ran = false;
  for (int kib = 1024; kib <= 16384 && !ran; kib += 16) {
    SCOPED_TRACE(kib);
    board.write("tavok.pla", " 1 \r\n");
    Finished run = run_program(
        "/bin/sh",
        {"-c", "ulimit -v " + std::to_string(kib) + "; exec \"$0\" '8 show.ans'", TAVOK_BINARY},
        board.path());
    if (run.status == 0) ran = true;
    if (run.status != 14) continue;
    ++out_of_memory;
    EXPECT_EQ(run.errors.rfind("tavok: " + board.at(""), 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(": Out of string space: the host gave the run no more memory; "),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
  }
  ASSERT_TRUE(ran) << "tavok never ran under a limit up to 16 MiB";
  std::printf("limits that ran out of memory: %d\n", out_of_memory);
  if (out_of_memory == 0) GTEST_SKIP() << "no limit on this host stopped the run inside tavok";
}
