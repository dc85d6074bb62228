// tavok-list check and fix on long lists: time that grows with the list's length and memory
// that grows with its longest line, however many lines it holds. The limits are generous (a
// loaded machine passes them many times over); a fix that went back over the list for every
// line took 33 s for 200,000 lines, and a check of a 10 MB list 2.2 GB.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "support/board.h"
#include "support/process.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;  // a run takes many times as long, and shadow memory
#else
constexpr bool sanitized = false;
#endif

/// How long a run may take before it is killed: many times what it takes on a loaded machine.
constexpr int seconds_allowed = sanitized ? 180 : 30;

// The most memory any program that this test process waited for has held, in KiB. Each test
// runs in a process of its own under ctest, so this is the largest of this test's runs.
long peak_kilobytes_of_children() {
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

// `count` lines of the given text and number, each ended by `end`.
std::string lines_of_text(const std::string& text, std::size_t count, const std::string& end) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i)
    lines += text + std::to_string(i) + end;
  return lines;
}

}  // namespace

TEST(ListScale, FixOfALongListMakesEveryRepairInOnePassInBoundedTime) {
  // LF line ends, UTF-8 text and no End line, all mended by one fix.
  constexpr std::size_t count = 200000;
  Board board;
  board.write("tavok.txt", lines_of_text("\xC3\xA9tude ", count, "\n"));
  Finished fixed =
      run_program(TAVOK_LIST_BINARY, {"fix", "--from-utf8"}, board.path(), "", seconds_allowed);
  ASSERT_EQ(fixed.status, 0) << fixed.errors;
  EXPECT_EQ(fixed.output,
            "tavok.txt: 200000 line ends made CR LF\n"
            "tavok.txt: 200000 lines converted from UTF-8\n"
            "tavok.txt: an End line added after line 200000\n"
            "tavok.bak: the list as it was\n"
            "tavok.pla: made, at the first entry\n");
  EXPECT_EQ(board.read("tavok.txt"), lines_of_text("\x82tude ", count, "\r\n") + "End\r\n");
  EXPECT_EQ(board.read("tavok.bak"), lines_of_text("\xC3\xA9tude ", count, "\n"));
  Finished checked = run_program(TAVOK_LIST_BINARY, {"check"}, board.path(), "", seconds_allowed);
  EXPECT_EQ(checked.status, 0) << checked.output;
}

TEST(ListScale, CheckAndFixHoldNoMoreThanALineOfAMebibyte) {
  if (program_is_windows_build()) GTEST_SKIP() << "the memory measured would be wine's";
  // 10 MB of short lines, then a line of 16 MiB: tavok reads none over 32,766 bytes, and fix
  // holds none over a MiB. (A child's peak counts the pages it shared with this process
  // before it started the program: this process holds little meanwhile.)
  Board board;
  board.write("tavok.txt", lines_of_text("an entry ", 800000, "\r\n") + std::string(16 << 20, 'x') +
                               "\r\nEnd\r\n");
  Finished checked = run_program(TAVOK_LIST_BINARY, {"check"}, board.path(), "", seconds_allowed);
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.output.substr(0, checked.output.find('\n') + 1),
            "tavok.txt:800001: a line of 16777216 bytes: tavok fails with 5 at a line over "
            "32,766; shorten it\n");
  Finished fixed =
      run_program(TAVOK_LIST_BINARY, {"fix", "--from-utf8"}, board.path(), "", seconds_allowed);
  EXPECT_EQ(fixed.status, 1);
  EXPECT_EQ(fixed.errors,
            "tavok-list: tavok.txt:800001: a line of 16777216 bytes, more than fix holds "
            "(1,048,576): tavok fails with 5 at a line over 32,766; shorten it, then run "
            "tavok-list fix; nothing was changed\n");
  EXPECT_FALSE(board.read("tavok.bak"));
  // The list is 26 MB; a few copies of a MiB and the program's own pages fit.
  if (!sanitized) {
    EXPECT_LT(peak_kilobytes_of_children(), 24 * 1024);
  }
}
