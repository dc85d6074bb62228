// tavok-list's backups: every change that makes one keeps the list as it stood under a name no
// file had (tavok.bak, tavok.bak.2, ...), the newest five kept; a change that fails leaves
// every backup as it was and makes none.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

Finished list_tool(const std::vector<std::string>& arguments, const Board& board) {
  return run_program(TAVOK_LIST_BINARY, arguments, board.path());
}

std::string backup_called(int number) {
  return number == 1 ? "tavok.bak" : "tavok.bak." + std::to_string(number);
}

}  // namespace

TEST(ListBackups, EachChangeKeepsTheListUnderANewNameAndTheNewestFiveStay) {
  Board board;
  board.write("tavok.pla", " 1 \r\n");
  std::vector<std::string> lists;
  for (int change = 1; change <= 7; ++change) {
    // LF line ends for fix to mend, then one entry removed: both keep a backup.
    lists.push_back("entry " + std::to_string(change) + "\nsecond\nEnd\n");
    board.write("tavok.txt", lists.back());
    Finished fixed = list_tool({"fix"}, board);
    ASSERT_EQ(fixed.status, 0) << fixed.errors;
    EXPECT_NE(fixed.output.find(backup_called(2 * change - 1) + ": the list as it was\n"),
              std::string::npos)
        << fixed.output;
    lists.push_back(*board.read("tavok.txt"));
    Finished removed = list_tool({"remove", "2"}, board);
    ASSERT_EQ(removed.status, 0) << removed.errors;
    EXPECT_NE(removed.output.find(backup_called(2 * change) + ": the list as it was\n"),
              std::string::npos)
        << removed.output;
  }
  // 14 backups made: the 10th to the 14th are left, each the list before its change.
  std::vector<std::string> expected = {"tavok.pla", "tavok.txt"};
  for (int number = 10; number <= 14; ++number)
    expected.push_back(backup_called(number));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(board.names(), expected);
  for (int number = 10; number <= 14; ++number)
    EXPECT_EQ(board.read(backup_called(number)), lists[number - 1]) << number;
}

TEST(ListBackups, ANameTakenAtTheLastMomentPassesTheBackupToTheNext) {
  SKIP_FOR_WINDOWS_BUILD("strace");
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/strace";
  // Another program makes tavok.bak just as the backup is put there: the link says it exists,
  // and the backup takes the next name instead of being lost.
  Board board;
  board.write("tavok.pla", " 1 \r\n");
  board.write("tavok.txt", "first\nEnd\n");
  Finished fixed =
      run_program("/usr/bin/strace",
                  {"-f", "-o", "/dev/null", "-e", "inject=linkat:error=EEXIST:when=1",
                   "/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", TAVOK_LIST_BINARY, "fix"},
                  board.path());
  ASSERT_EQ(fixed.status, 0) << fixed.errors;
  EXPECT_NE(fixed.output.find(backup_called(2) + ": the list as it was\n"), std::string::npos)
      << fixed.output;
  EXPECT_EQ(board.read(backup_called(2)), "first\nEnd\n");
  EXPECT_EQ(board.names(), (std::vector<std::string>{backup_called(2), "tavok.pla", "tavok.txt"}));
}

TEST(ListBackups, AFixThatFailsLeavesEveryBackupAndMakesNone) {
  if (program_is_windows_build()) GTEST_SKIP() << "the file size limit is a POSIX shell's";
  Board board;
  for (int number = 1; number <= 5; ++number)
    board.write(backup_called(number), "backup " + std::to_string(number) + "\r\n");
  // 990 bytes fit under a limit of 1,024; the mended list of 1,105 does not.
  std::string list;
  for (int line = 0; line < 110; ++line)
    list += "entry " + std::string(line < 10 ? "0" : "") + std::to_string(line % 100) + "\n";
  list.resize(990);
  board.write("tavok.txt", list);
  board.write("tavok.pla", " 1 \r\n");
  std::vector<std::string> before = board.names();
  Finished fixed =
      run_program("/bin/sh", {"-c", "ulimit -f 2; exec " TAVOK_LIST_BINARY " fix"}, board.path());
  EXPECT_EQ(fixed.status, 1);
  EXPECT_NE(fixed.errors.find("tavok.txt: Disk full"), std::string::npos) << fixed.errors;
  EXPECT_EQ(fixed.output, "");
  EXPECT_EQ(board.names(), before);  // no sixth backup, no new file left, the oldest kept
  EXPECT_EQ(board.read("tavok.txt"), list);
  for (int number = 1; number <= 5; ++number)
    EXPECT_EQ(board.read(backup_called(number)), "backup " + std::to_string(number) + "\r\n");
}

TEST(ListBackups, TwoFixesOfAnEditorsListKeepTheListAsTheSysopSavedIt) {
  // Saved by a Linux editor: LF line ends and UTF-8. The first fix mends the line ends and
  // says the text reads as UTF-8; the second, asked to, converts it; the list as saved
  // survives both.
  const std::string saved = "Caf\xC3\xA9 open\nEnd\n";
  Board board;
  board.write("tavok.txt", saved);
  board.write("tavok.pla", " 1 \r\n");
  Finished first = list_tool({"fix"}, board);
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_EQ(first.output,
            "tavok.txt: 2 line ends made CR LF\ntavok.bak: the list as it was\n"
            "tavok.txt: 1 line reads as UTF-8 and is left as it is; if the list was saved as "
            "UTF-8, convert it: tavok-list fix --from-utf8\n");
  Finished second = list_tool({"fix", "--from-utf8"}, board);
  ASSERT_EQ(second.status, 0) << second.errors;
  EXPECT_EQ(second.output,
            "tavok.txt: 1 line converted from UTF-8\ntavok.bak.2: the list as it was\n");
  EXPECT_EQ(board.read("tavok.bak"), saved);
  EXPECT_EQ(board.read("tavok.bak.2"), "Caf\xC3\xA9 open\r\nEnd\r\n");
  EXPECT_EQ(board.read("tavok.txt"), "Caf\x82 open\r\nEnd\r\n");
}
