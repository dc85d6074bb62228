// How the Windows host puts a new file in an old one's place: in one step, keeping the marks
// that the old file carried.

#include <gtest/gtest.h>
#include <windows.h>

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

TEST(WindowsReplace, AFileMovedAsideIsNeverPutInAMissingFilesPlace) {
  // A file of another program's replacement in two steps, moved aside under a new file's name,
  // is no copy of the list or the position file: a missing one stays missing.
  for (const char* missing : {"tavok.txt", "tavok.pla"}) {
    SCOPED_TRACE(missing);
    Board board;
    board.write("tavok.txt", "1\r\n2\r\n3\r\nEnd\r\n");
    board.write("tavok.pla", " 2 \r\n");
    std::filesystem::remove(board.at(missing));
    std::filesystem::path moved =
        std::filesystem::path(board.path()) / (L".tavok-999999-1-old" + host_name_suffix());
    std::ofstream(moved, std::ios::binary) << " 3 \r\n";
    EXPECT_EQ(run_tavok_quietly(L"8 show.ans", board.path()), 53);
    EXPECT_EQ(board.read(missing), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(moved));
  }
}
