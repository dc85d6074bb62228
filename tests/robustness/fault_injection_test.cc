// Every file system call of a good run is made to fail in turn, with the errors a real system
// gives: the run must end with a numbered failure report and that status, or succeed; the
// position file stays a whole number line, and nothing is left behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "robustness/checks.h"
#include "shared/failure.h"
#include "support/display_bytes.h"
#include "support/report_pattern.h"

TEST(FaultInjection, EveryFailingCallEndsInANumberedReportOrASuccess) {
  SKIP_FOR_WINDOWS_BUILD("strace injects into wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  SystemCalls calls = trace_good_run();
  ASSERT_FALSE(calls.after_start.empty()) << "the good run was not traced";

  const std::vector<std::string> injectable = {
      "openat",   "read",       "write",     "close", "newfstatat", "fstat",   "lstat",  "stat",
      "getcwd",   "getdents64", "ftruncate", "fsync", "rename",     "unlink",  "fchmod", "fchown",
      "renameat", "fstatfs",    "fgetxattr", "statx", "lseek",      "readlink"};
  const std::vector<std::string> errors = {"ENOSPC", "EIO", "EACCES", "EINTR"};
  const std::string good_display = expected_display(padded("|15first entry", 3));
  const std::regex report = report_pattern();

  int injected = 0;
  std::map<int, int> statuses;
  for (const std::string& name : injectable) {
    auto found = calls.after_start.find(name);
    if (found == calls.after_start.end()) continue;
    int before = calls.before_start[name];
    for (int call = 1; call <= found->second; ++call) {
      for (const std::string& error : errors) {
        std::string injection = name + ":error=" + error + ":when=" + std::to_string(before + call);
        SCOPED_TRACE(injection);
        Board board;
        set_up_board(board);
        Finished finished = run_with_injection(board, injection);
        ++injected;
        ++statuses[finished.status];
        ASSERT_GE(finished.status, 0) << "ended by signal " << finished.signal;
        if (error == "EINTR") {
          EXPECT_EQ(finished.status, 0) << "an interrupted call is made again, never a failure";
        }
        std::smatch match;
        if (finished.status == 0) {
          EXPECT_EQ(finished.output, "");
          EXPECT_EQ(board.read("show.ans"), good_display);
        } else if (std::regex_match(finished.output, match, report)) {
          EXPECT_EQ(match[1].str(), failure_text(finished.status));
        } else {
          ADD_FAILURE() << "status " << finished.status
                        << " without its report: " << testing::PrintToString(finished.output);
        }
        std::string position = board.read("tavok.pla").value_or("");
        EXPECT_TRUE(position == " 1 \r\n" || position == " 2 \r\n")
            << testing::PrintToString(position);
        EXPECT_EQ(leftovers(board), std::vector<std::string>{});
      }
    }
  }
  std::string summary;
  for (const auto& [status, count] : statuses) {
    summary.append(" status ").append(std::to_string(status)).append(": ");
    summary.append(std::to_string(count)).append(";");
  }
  RecordProperty("injected", injected);
  std::printf("system calls injected: %d;%s\n", injected, summary.c_str());
  EXPECT_GT(injected, 40);
}

TEST(FaultInjection, FilesWrittenInPlaceAreNeverEmptiedOnTheWay) {
  SKIP_FOR_WINDOWS_BUILD("strace injects into wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // Both files have a second name, so both are written in place: storage reserved first, the
  // new bytes over the old ones, then the cut, the ending signals held over write and cut. The
  // old files are longer than the new ones: new bytes over them without the cut show the old
  // tail, which only a kill between the two may leave.
  const std::string old_position = "1          \r\n";
  const std::string old_display(400, 'o');
  const std::string new_display = expected_display(padded("|15first entry", 3));
  const std::string new_over_old = new_display + old_display.substr(new_display.size());
  struct Case {
    const char* injection;
    int status;  // -1: ended by the signal
    const char* position;
    const std::string& display;
  } cases[] = {
      {"fallocate:error=ENOSPC:when=1", 61, "old", old_display},
      {"fallocate:error=EOPNOTSUPP:when=1", 0, " 2 \r\n", new_display},  // cannot reserve
      {"write:error=ENOSPC:when=1", 61, "old", old_display},
      {"write:signal=SIGTERM:when=1", -1, " 2 \r\n", old_display},  // delivered after the cut
      {"fallocate:error=ENOSPC:when=2", 61, " 2 \r\n", old_display},
      {"write:error=ENOSPC:when=2", 61, " 2 \r\n", old_display},
      {"write:signal=SIGKILL:when=2", -1, " 2 \r\n", old_display},
      {"write:signal=SIGTERM:when=2", -1, " 2 \r\n", new_display},
      {"ftruncate:signal=SIGKILL:when=2", -1, " 2 \r\n", new_over_old},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.injection);
    Board board;
    set_up_board(board);
    board.write("tavok.pla", old_position);
    board.write("show.ans", old_display);
    board.make_directory("backup");
    ASSERT_EQ(::link(board.at("tavok.pla").c_str(), board.at("backup/tavok.pla").c_str()), 0);
    ASSERT_EQ(::link(board.at("show.ans").c_str(), board.at("backup/show.ans").c_str()), 0);
    Finished finished = run_with_injection(board, c.injection);
    EXPECT_EQ(finished.status, c.status) << finished.errors;
    std::string position = board.read("tavok.pla").value_or("");
    EXPECT_EQ(position, std::string(c.position) == "old" ? old_position : c.position);
    EXPECT_EQ(board.read("backup/tavok.pla"), position);
    EXPECT_EQ(board.read("show.ans"), c.display);
    EXPECT_EQ(board.read("backup/show.ans"), c.display);
  }
}

// A display that a board's viewer holds cannot be replaced (the host says the file is busy),
// but it can still be written: the new display goes over the old one where it lies, cut to
// its length, and the new file is removed; a failure while writing it there is reported.
TEST(FaultInjection, ADisplayThatCannotBeReplacedIsWrittenWhereItLies) {
  SKIP_FOR_WINDOWS_BUILD("strace injects into wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  const std::string old_display(400, 'o');  // longer than the new one: its tail must go
  const std::string new_display = expected_display(padded("|15first entry", 3));
  const std::string busy = "renameat:error=ETXTBSY:when=2";  // the position file's is the first
  // The display's close where it lies: the first close after the good run's last call.
  SystemCalls calls = trace_good_run([](const Board& board) {
    set_up_board(board);
    board.write("show.ans", std::string(400, 'o'));
  });
  ASSERT_GT(calls.after_start["close"], 0) << "the good run was not traced";
  const std::string close_in_place =
      "close:error=EIO:when=" +
      std::to_string(calls.before_start["close"] + calls.after_start["close"] + 1);
  struct Case {
    std::vector<std::string> injections;
    int status;
    const std::string& display;
  } cases[] = {
      {{busy}, 0, new_display},
      // The run's writes: the position, the new display file, then the display where it lies.
      {{busy, "write:error=EIO:when=3"}, 57, old_display},
      {{busy, close_in_place}, 57, new_display},  // written, but the host says not all of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.injections));
    Board board;
    set_up_board(board);
    board.write("show.ans", old_display);
    Finished finished = run_with_injections(board, c.injections);
    EXPECT_EQ(finished.status, c.status) << finished.errors;
    EXPECT_EQ(board.read("show.ans"), c.display);
    EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
    EXPECT_EQ(leftovers(board), std::vector<std::string>{});
  }
}

TEST(FaultInjection, APositionFileThatCannotBeSavedWholeIsNamedAndKept) {
  SKIP_FOR_WINDOWS_BUILD("strace injects into wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  const std::string io_error = "the disk or device reported an input/output error";
  struct Case {
    std::string injection;
    int status;
    std::string text;
    std::string cause;  // empty: the run succeeds
  } cases[] = {
      // The first write of the run is the new position; its flush is the run's only one.
      {"write:error=EIO:when=1", 57, "Device I/O error", io_error},
      {"fsync:error=EIO", 57, "Device I/O error", io_error},
      {"fsync:error=ENOSPC", 61, "Disk full", "no space left on the disk; make room on it"},
      // A file that cannot be flushed (a pipe, a device) has nothing to make durable.
      {"fsync:error=EINVAL", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.injection);
    Board board;
    set_up_board(board);
    Finished finished = run_with_injection(board, c.injection);
    EXPECT_EQ(finished.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(finished.errors, "");
      EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
    } else {
      EXPECT_EQ(finished.errors, diagnostic(board.at("tavok.pla"), c.text, c.cause));
      EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
      EXPECT_EQ(board.read("show.ans"), std::nullopt);
    }
    EXPECT_EQ(leftovers(board), std::vector<std::string>{});
  }
}
