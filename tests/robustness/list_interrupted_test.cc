// tavok-list stopped by a signal while it changes the list: the signal waits from the backup's
// making to the list's replacing, so that a list left as it was has no new backup beside it,
// and a changed list has the backup of what it was.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "robustness/shared_host.h"

TEST(ListInterrupted, ASignalDuringTheBackupWaitsUntilTheListIsReplaced) {
  SKIP_FOR_WINDOWS_BUILD("POSIX signals and strace reach wine, not the program");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  const std::string list = "one\ntwo\nEnd\n";  // LF line ends, for fix to mend
  struct Case {
    std::vector<std::string> command;
    std::string injection;
    std::string changed;  // the list afterwards
  } cases[] = {
      {{"fix"}, "fsync:signal=SIGTERM:when=1", "one\r\ntwo\r\nEnd\r\n"},   // the backup's flush
      {{"fix"}, "linkat:signal=SIGTERM:when=1", "one\r\ntwo\r\nEnd\r\n"},  // its naming
      {{"fix"}, "linkat:signal=SIGHUP:when=1", "one\r\ntwo\r\nEnd\r\n"},
      {{"remove", "1"}, "linkat:signal=SIGTERM:when=1", "two\r\nEnd\r\n"},
      {{"remove", "1"}, "fsync:signal=SIGINT:when=1", "two\r\nEnd\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.injection);
    Board board;
    board.write("tavok.txt", c.command[0] == "fix" ? list : "one\r\ntwo\r\nEnd\r\n");
    board.write("tavok.pla", " 1 \r\n");
    std::string before = *board.read("tavok.txt");
    std::vector<std::string> arguments = {
        "-qq",       "-E", leak_check_off,          "-o",
        "/dev/null", "-e", "inject=" + c.injection, TAVOK_LIST_BINARY};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    Finished run = run_program(strace_path(), arguments, board.path());
    EXPECT_NE(run.signal, 0) << "status " << run.status << ": " << run.errors;
    EXPECT_EQ(board.read("tavok.txt"), c.changed);
    EXPECT_EQ(board.read("tavok.bak"), before);
    EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.bak", "tavok.pla", "tavok.txt"}));
  }
}
