// How the Windows host puts a new file in an old one's place: in one step, keeping the marks
// that the old file carried, and how a run mends what a killed run of an earlier build left.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "files/text_file.h"
#include "platform/win32_program.h"
#include "support/board.h"

namespace {

std::wstring host_name_suffix() {
  wchar_t host[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameW(host, &size);
  return L"@" + std::wstring(host, size) + L".tmp";
}

}  // namespace

TEST(WindowsReplace, AReplacedFileKeepsItsHiddenAndSystemMarks) {
  Board board;
  board.write("tavok.txt", "A\r\nB\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "old");
  const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (const char* name : {"tavok.pla", "show.ans"}) {
    std::wstring path = std::filesystem::path(board.at(name)).wstring();
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), marks | FILE_ATTRIBUTE_ARCHIVE));
  }
  EXPECT_EQ(run_tavok_quietly(L"8 show.ans", board.path()), 0);
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
  for (const char* name : {"tavok.pla", "show.ans"}) {
    std::wstring path = std::filesystem::path(board.at(name)).wstring();
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & marks, marks) << name;
  }
}

TEST(WindowsReplace, AKilledRunsBackupIsPutBackBeforeAnythingIsRead) {
  // An earlier build moved the old position file aside, then the new one into its name; a run
  // killed between the two left only the backup (and the new file), and every later run
  // failed with 53. A backup of a process that still runs is left alone.
  struct Case {
    const char* name;
    DWORD pid;              // the killed run's process number
    const wchar_t* serial;  // its replacement: 1 a data file, 2 the display file
    const char* position;   // tavok.pla before the run, or nothing
    const char* saved;      // tavok.pla after it
    bool backup_stays;
  } cases[] = {
      {"a killed run's backup", 999999, L"1", nullptr, " 6 \r\n", false},
      {"a running process's backup", GetCurrentProcessId(), L"1", nullptr, nullptr, true},
      // A missing display file is made anew, not taken from a backup.
      {"a name that is there", 999999, L"1", " 2 \r\n", " 3 \r\n", true},
      // A display file's backup is never put back, and is swept like a new file by the run
      // that shows the credit line.
      {"a display file's backup", 999999, L"2", nullptr, nullptr, true},
      {"a display file's backup beside a position", 999999, L"2", " 7 \r\n", " 1 \r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.write("tavok.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nEnd\r\n");
    if (c.position != nullptr) board.write("tavok.pla", c.position);
    std::wstring run = std::to_wstring(c.pid) + L"-" + c.serial;
    std::filesystem::path directory(board.path());
    std::filesystem::path backup = directory / (L".tavok-" + run + L"-old" + host_name_suffix());
    std::ofstream(backup, std::ios::binary) << " 5 \r\n";
    // Old enough to be swept if it were a new file: the sweep keeps backups all the same.
    std::filesystem::last_write_time(
        backup, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
    std::ofstream(directory / (L".tavok-" + run + host_name_suffix()), std::ios::binary) << " 6 ";
    int status = run_tavok_quietly(L"8 show.ans", board.path());
    EXPECT_EQ(status, c.saved != nullptr ? 0 : 53);
    EXPECT_EQ(board.read("tavok.pla"),
              c.saved != nullptr ? std::optional<std::string>(c.saved) : std::nullopt);
    EXPECT_EQ(std::filesystem::exists(backup), c.backup_stays);
  }
}
