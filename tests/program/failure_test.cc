// How a run ends when something fails, through the built program.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"
#include "support/report_pattern.h"
#include "support/small_disk.h"

namespace {

const std::string good_list = "A\r\nB\r\nEnd\r\n";

// The report line for a failure text, the site by pattern.
std::regex report_of(const std::string& text) { return report_pattern(text); }

// Cuts the site out of a report: " at address " is 12 characters long, and the 9 after it are four
// digits, a colon and four more, such as 1A2B:03F4. Without an address the result is empty, and
// substr(5) on that would throw, so the test below asserts the status before it compares sites.
std::string site_of(const std::string& output) {
  std::size_t at = output.find(" at address ");
  return at == std::string::npos ? "" : output.substr(at + 12, 9);
}

}  // namespace

// Cases that fail on the list, the position or the colour leave the position file as it was. Those
// that fail on the display path have already moved it from 1 to 2, because the position is saved
// before the display is opened.
TEST(Failures, EachFailureIsReportedWithItsNumberAsStatus) {
  struct Case {
    std::string name;
    std::string list;      // empty: no list file
    // 1E39 is above the single-precision range and 1E400 above even double; both are expected to
    // end as Overflow, status 6. A leading 0x1A is the DOS end-of-file mark, so that file counts
    // as empty although a number follows.
    std::string position;  // empty: no position file
    std::string arguments;
    int status;
    std::string text;
    std::string position_after;  // empty: unchanged
  } cases[] = {
      {"missing list", "", " 1 \r\n", "8 show.ans", 53, "File not found", ""},
      {"empty list", "\x01", " 1 \r\n", "8 show.ans", 62, "Input past end of file", ""},
      {"one-line list", "A\r\n", " 1 \r\n", "8 show.ans", 62, "Input past end of file", ""},
      {"LF-only list", "A\nB\nEnd\n", " 1 \r\n", "8 show.ans", 62, "Input past end of file", ""},
      {"missing position", good_list, "", "8 show.ans", 53, "File not found", ""},
      {"empty position", good_list, "\x1a 1 \r\n", "8 show.ans", 62, "Input past end of file", ""},
      {"huge position", good_list, "1E39\r\n", "8 show.ans", 6, "Overflow", ""},
      {"beyond double", good_list, "1E400\r\n", "8 show.ans", 6, "Overflow", ""},
      {"bad suffix", good_list, "5.5%\r\n", "8 show.ans", 13, "Type mismatch", ""},
      {"percent colour", good_list, " 1 \r\n", "%1 show.ans", 13, "Type mismatch", ""},
      {"directory as display", good_list, " 1 \r\n", "8 sub", 75, "Path/File access error",
       " 2 \r\n"},
      {"missing directory", good_list, " 1 \r\n", "8 nodir\\show.ans", 76, "Path not found",
       " 2 \r\n"},
      {"colour alone", good_list, " 1 \r\n", "7", 52, "Bad file name or number", " 2 \r\n"},
      {"wildcard path", good_list, " 1 \r\n", "7 *.ans", 64, "Bad file name", " 2 \r\n"},
      {"other drive", good_list, " 1 \r\n", "7 d:\\show.ans", 68, "Device unavailable", " 2 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.make_directory("sub");
    // An empty string already means no file, so the byte 0x01 stands for a file that exists but
    // has no bytes.
    if (!c.list.empty()) board.write("tavok.txt", c.list == "\x01" ? "" : c.list);
    if (!c.position.empty()) board.write("tavok.pla", c.position);
    std::vector<std::string> before = board.names();

    Finished finished = run_tavok({c.arguments}, board.path());
    EXPECT_EQ(finished.status, c.status);
    EXPECT_TRUE(std::regex_match(finished.output, report_of(c.text))) << finished.output;
    EXPECT_TRUE(std::regex_match(finished.errors, diagnostic_form(c.text))) << finished.errors;
    EXPECT_EQ(board.names(), before);  // no display file, no temporary file
    if (!c.position.empty()) {
      EXPECT_EQ(board.read("tavok.pla"), c.position_after.empty() ? c.position : c.position_after);
    }
  }
}

TEST(Failures, TheTwoMissingFilesDifferOnlyInTheSite) {
  Board no_list;
  no_list.write("tavok.pla", " 1 \r\n");
  Board no_position;
  no_position.write("tavok.txt", good_list);
  Finished first = run_tavok({"8 show.ans"}, no_list.path());
  Finished second = run_tavok({"8 show.ans"}, no_position.path());
  ASSERT_EQ(first.status, 53);
  ASSERT_EQ(second.status, 53);
  // substr(5) drops the four digits before the colon and the colon itself, so 1A2B:03F4 is
  // compared as 03F4. The test makes no claim about the first half.
  EXPECT_NE(site_of(first.output).substr(5), site_of(second.output).substr(5));
  // The same call fails at the same site in every run.
  EXPECT_EQ(site_of(run_tavok({"8 show.ans"}, no_list.path()).output).substr(5),
            site_of(first.output).substr(5));
}

// The board lies outside the small disk, so the list is read and the position saved as usual, and
// the write of the display is what meets the full disk.
TEST(Failures, AFullDiskWhileWritingTheDisplayFileIsDiskFull) {
  SmallDisk disk(4);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs on this machine";
  Board board;
  board.write("tavok.txt", std::string(3000, 'x') + "\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  // Fill the little disk so that the display file finds no room.
  std::ofstream(disk.path() + "/filler", std::ios::binary) << std::string(4096, 'f');
  Finished finished = run_tavok({"8 " + disk.path() + "/show.ans"}, board.path());
  EXPECT_EQ(finished.status, 61) << finished.output;
  EXPECT_TRUE(std::regex_match(finished.output, report_of("Disk full"))) << finished.output;
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
}

TEST(Failures, ABoardDeeperThanACompleteNameReachesIsABadFileName) {
  SKIP_FOR_WINDOWS_BUILD("wine starts in its own directory when the working one's name is long");
  Board board;
  // Three names of 100 characters and two slashes make 302, above the limit of 129 however short
  // the board's own path is. Each name alone stays within the 255 that file systems commonly
  // allow.
  const std::string deep =
      std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
  std::filesystem::create_directories(board.at(deep));
  board.write(deep + "/tavok.txt", good_list);
  board.write(deep + "/tavok.pla", " 1 \r\n");
  Finished finished = run_tavok({"8 show.ans"}, board.at(deep));
  EXPECT_EQ(finished.status, 64);
  // The complete name has drive C:, backslashes and the file name in capitals, while the
  // directories keep their case. Its length depends on where the board lies, so it is computed.
  std::string complete = "C:" + board.at(deep) + "/TAVOK.TXT";
  std::replace(complete.begin(), complete.end(), '/', '\\');
  EXPECT_EQ(finished.errors,
            diagnostic("tavok.txt", "Bad file name",
                       "the complete name " + complete + " has " + std::to_string(complete.size()) +
                           " characters; at most 129 can be opened"));
}

TEST(Failures, AScreenThatTakesNothingIsADeviceError) {
  SKIP_FOR_WINDOWS_BUILD("the null and full devices are the POSIX host's");
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  // Writes to /dev/full fail as on a full disk, yet on the screen device that has to become 57,
  // not 61. The word after the script becomes $0, and exec puts the program in the shell's place,
  // so the status is its own.
  Finished finished = run_program(
      "/bin/sh", {"-c", "exec \"$0\" '8 SCRN:' > /dev/full", TAVOK_BINARY}, board.path());
  EXPECT_EQ(finished.status, 57);
  EXPECT_EQ(finished.errors,
            diagnostic("SCRN:", "Device I/O error", "the device takes no more bytes"));
}

TEST(Failures, AGoodRunAfterAFailedOneEndsWithStatusZero) {
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  // This run fails at the missing directory after saving position 2, so the next run on the same
  // board shows B and A is passed over.
  EXPECT_EQ(run_tavok({"8 nodir/show.ans"}, board.path()).status, 76);
  Finished finished = run_tavok({"8 show.ans"}, board.path());
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.output, "");
  EXPECT_EQ(board.read("show.ans"), expected_display(padded("B")));
}

TEST(Failures, AtTheConsoleTheReportIsFollowedByAKeyWait) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  Board board;
  board.write("tavok.pla", " 1 \r\n");
  // Keys typed before the prompt are discarded; the key sent after it ends the wait.
  TerminalScript script;
  script.early_keys = "early keys";
  script.wait_for = "Hit any key to return to system";
  script.keys = "q";
  // The pause gives the run time to throw away the early keys and begin its wait; a q sent too
  // soon could be lost with them.
  script.delay_ms = 600;
  TerminalSession session = run_on_terminal(TAVOK_BINARY, {"8", "show.ans"}, board.path(), script);
  EXPECT_EQ(session.status, 53);
  EXPECT_TRUE(session.modes_restored);
  // The keys typed early were echoed by the terminal before the run took it over.
  // The diagnostic line on standard error comes before the prompt.
  std::regex expected(
      "(early keys)?\r\r\nFile not found in module TAVOKRGP at address "
      "[0-9A-F]{4}:[0-9A-F]{4}\r\r\n"
      "tavok: [^\r\n]*tavok.txt: File not found: [^\r\n]+\r\n"
      "\r\r\nHit any key to return to system\r\r\n");
  // The report's CR LF appears as CR CR LF because the terminal puts a CR before an LF on output;
  // the diagnostic ends in a bare LF and so shows one CR.
  EXPECT_TRUE(std::regex_match(session.screen, expected)) << testing::PrintToString(session.screen);
}

// The board has no files, so the run fails and prompts. No key follows the prompt, so a wait that
// accepted one of the early keys would end the run with a status. The test passes by using up its
// two seconds.
TEST(Failures, KeysTypedBeforeThePromptDoNotEndTheWait) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  Board board;
  TerminalScript script;
  script.early_keys = "xyz\r";
  script.seconds = 2;
  TerminalSession session = run_on_terminal(TAVOK_BINARY, {"8", "show.ans"}, board.path(), script);
  EXPECT_EQ(session.status, -1) << "the run ended without a key after its prompt";
  EXPECT_NE(session.screen.find("Hit any key to return to system"), std::string::npos);
}

// Status 53 shows that the run ended by its own exit after the key, not by a signal. Byte 0x03
// would raise SIGINT in the terminal's normal mode; during the wait it must arrive as plain input.
TEST(Failures, NeitherControlCNorAnInterruptBreaksTheWaitOff) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  struct Case {
    const char* name;
    int signal;        // sent when the prompt appears
    std::string keys;  // typed after it
  } cases[] = {
      {"Ctrl-C is just a key", 0, "\x03"},
      {"an interrupt signal is ignored", SIGINT, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    TerminalScript script;
    script.wait_for = "Hit any key";
    script.signal_when_seen = c.signal;
    script.keys = c.keys;
    script.delay_ms = 400;
    TerminalSession session =
        run_on_terminal(TAVOK_BINARY, {"8", "show.ans"}, board.path(), script);
    EXPECT_EQ(session.status, 53);
    EXPECT_TRUE(session.modes_restored);
  }
}

TEST(Failures, ASignalThatEndsTheWaitSetsTheTerminalBack) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  // No key is scripted, so the signal itself has to end the run. By default these signals all end
  // a process at once, without a chance to set the terminal back, which is what modes_restored
  // checks.
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGQUIT, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signal));
    Board board;
    TerminalScript script;
    script.wait_for = "Hit any key";
    script.signal_when_seen = signal;
    script.delay_ms = 150;  // the terminal is raw by then
    TerminalSession session =
        run_on_terminal(TAVOK_BINARY, {"8", "show.ans"}, board.path(), script);
    EXPECT_EQ(session.status, -1) << "the signal did not end the run";
    EXPECT_TRUE(session.modes_restored);
  }
}

TEST(Failures, AFullDiskWhileSavingThePositionKeepsTheOldPositionFile) {
  SmallDisk disk(16);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs on this machine";
  std::ofstream(disk.path() + "/tavok.txt", std::ios::binary) << "A\r\nEnd\r\n";
  std::ofstream(disk.path() + "/tavok.pla", std::ios::binary) << " 1 \r\n";
  ASSERT_EQ(read_file(disk.path() + "/tavok.pla"), " 1 \r\n");
  // This is more than the disk should hold. A failed stream write sets an error state and throws
  // nothing, so the filler takes up whatever room is left.
  std::ofstream(disk.path() + "/filler", std::ios::binary) << std::string(64 * 1024, 'f');
  Finished finished = run_tavok({"8 show.ans"}, disk.path());
  EXPECT_EQ(finished.status, 61) << finished.output;
  EXPECT_EQ(read_file(disk.path() + "/tavok.pla"), " 1 \r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Neither a temporary file from the attempt to save nor a display file may remain. Directory
  // order is unspecified, hence the sort.
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "tavok.pla", "tavok.txt"}));
}

TEST(Failures, AReadOnlyFileSystemIsPermissionDeniedAndLosesNothing) {
  SKIP_FOR_WINDOWS_BUILD("wine reports a read-only mount as access denied");
  SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs on this machine";
  std::ofstream(disk.path() + "/tavok.txt", std::ios::binary) << good_list;
  std::ofstream(disk.path() + "/tavok.pla", std::ios::binary) << " 2 \r\n";
  std::ofstream(disk.path() + "/show.ans", std::ios::binary) << "old display";
  // The files have to be made before this. A read-only mount refuses root as well, which file
  // modes would not do. The run stops at saving the position, so the old display is not touched
  // either.
  ASSERT_TRUE(disk.remount(true));
  Finished finished = run_tavok({"8 show.ans"}, disk.path());
  EXPECT_EQ(finished.status, 70);
  EXPECT_TRUE(std::regex_match(finished.output, report_of("Permission denied"))) << finished.output;
  EXPECT_EQ(read_file(disk.path() + "/tavok.pla"), " 2 \r\n");
  EXPECT_EQ(read_file(disk.path() + "/show.ans"), "old display");
}

// The report still goes to the terminal, but with input from the null device nobody can press a
// key, so the run must end by itself.
TEST(Failures, WithInputRedirectedThereIsNoKeyWait) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  Board board;
  TerminalScript script;
  script.input_from_null = true;
  TerminalSession session = run_on_terminal(TAVOK_BINARY, {"8", "show.ans"}, board.path(), script);
  EXPECT_EQ(session.status, 53);
  EXPECT_NE(session.screen.find("File not found in module TAVOKRGP"), std::string::npos);
  EXPECT_EQ(session.screen.find("Hit any key"), std::string::npos);
}
