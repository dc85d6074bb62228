// A run that the host gives too little memory ends with failure 14 and its full diagnostic line,
// the file it was working on and what to do, like every other failure.

#include <gtest/gtest.h>

#include <string>

#include "robustness/shared_host.h"
#include "support/report_pattern.h"

TEST(OutOfMemory, ARunOutOfMemoryNamesTheFileAndWhatToDo) {
  SKIP_FOR_WINDOWS_BUILD("the data size limit is the POSIX host's");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more memory than any limit allows";
#endif
  Board board;
  // A first line long enough that reading it needs memory of its own, beside the file's record.
  board.write("tavok.txt", std::string(20000, 'x') + "\r\n" + good_list);
  // From a data limit too small to start the program to one it runs under, in small steps, the
  // allocator asking the host for no more than each request: the runs in between run out of
  // memory at every allocation on the way, in the text operations and outside them.
  int out_of_memory = 0;
  bool ran = false;
  for (int kib = 0; kib <= 16384 && !ran; kib += 2) {
    SCOPED_TRACE(kib);
    board.write("tavok.pla", " 1 \r\n");
    Finished run = run_program("/bin/sh",
                               {"-c",
                                "ulimit -d " + std::to_string(kib) +
                                    "; export GLIBC_TUNABLES=glibc.malloc.top_pad=0; exec \"$0\" "
                                    "'8 show.ans'",
                                TAVOK_BINARY},
                               board.path());
    if (run.status == 0) ran = true;
    // Once a limit lets the program start, none ends it by a signal: not even the report.
    if (out_of_memory > 0) {
      EXPECT_GE(run.status, 0) << "ended by signal " << run.signal;
    }
    if (run.status != 14) continue;
    ++out_of_memory;
    // The list where it was open when memory ran out, else memory itself; what to do always.
    const std::string what = ": Out of string space: the host gave the run no more memory; ";
    EXPECT_TRUE(run.errors.rfind("tavok: " + board.at("tavok.txt") + what, 0) == 0 ||
                run.errors.rfind("tavok: memory" + what, 0) == 0)
        << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
  }
  ASSERT_TRUE(ran) << "tavok never ran under a limit up to 16 MiB";
  std::printf("limits that ran out of memory: %d\n", out_of_memory);
  if (out_of_memory == 0) GTEST_SKIP() << "no limit on this host stopped the run inside tavok";
}
