// A run under a file size limit: the write past the limit fails as a full disk does, with its
// report and status, instead of the signal ending the run with no word.

#include <gtest/gtest.h>

#include <string>

#include "robustness/shared_host.h"
#include "support/report_pattern.h"

TEST(FileSizeLimit, AWritePastTheLimitIsADiskFullFailure) {
  SKIP_FOR_WINDOWS_BUILD("the file size limit is the POSIX host's");
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  Finished run = run_program(
      "/bin/sh", {"-c", "ulimit -f 0; exec \"$0\" '8 show.ans'", TAVOK_BINARY}, board.path());
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 61);
  EXPECT_EQ(run.errors, diagnostic(board.at("tavok.pla"), "Disk full",
                                   "the file would grow past the file size limit set for this "
                                   "process; raise or lift the limit where tavok is started"));
  EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
  EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
}
