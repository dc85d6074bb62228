// How the Windows host keeps names: in UTF-8 inside the program, in the OEM code page only
// where a DOS name is matched, and how its paths split into a drive's root and components.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "files/host_names.h"
#include "files/text_file.h"
#include "platform/platform.h"
#include "support/board.h"

TEST(WindowsNames, AHostPathSplitsIntoItsDrivesRootAndComponents) {
  using Components = std::vector<std::string>;
  struct Case {
    std::string path;
    std::string root;
    Components components;
  } cases[] = {
      {"C:\\", "C:", {}},
      {"C:\\bbs\\misc", "C:", {"bbs", "misc"}},
      {"\\\\server\\share", "\\\\server\\share", {}},
      {"\\\\server\\share\\bbs\\tavok", "\\\\server\\share", {"bbs", "tavok"}},
      {"\\\\?\\C:\\long\\path", "C:", {"long", "path"}},
      {"\\\\?\\UNC\\server\\share\\bbs", "\\\\server\\share", {"bbs"}},
  };
  for (const Case& c : cases) {
    platform::HostDirectory split = platform::split_host_directory(c.path);
    EXPECT_EQ(split.root, c.root) << c.path;
    EXPECT_EQ(split.components, c.components) << c.path;
  }
}

TEST(WindowsNames, ANameWithoutAnOemFormMatchesNoDosName) {
  // "Caf\xc3\xa9" is UTF-8 for Cafe with an acute e, which the OEM code page 437 has as 0x82;
  // Polish and Cyrillic letters it does not have at all.
  if (GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page here is " << GetOEMCP();
  EXPECT_EQ(platform::dos_form_of("Caf\xc3\xa9.txt"), "Caf\x82.txt");
  EXPECT_EQ(platform::dos_form_of("za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87"), "");
  EXPECT_EQ(platform::dos_form_of("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"), "");
  EXPECT_EQ(platform::host_form_of("CAF\x82.TXT"), "CAF\xc3\xa9.TXT");
  EXPECT_FALSE(host_entry_matches("za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", "ZAZOLC"));
  // Only a to z are upper-cased in a DOS name: the e with its accent stays as it is.
  EXPECT_TRUE(host_entry_matches("Caf\xc3\xa9.txt", "CAF\x82.TXT"));
}

TEST(WindowsNames, AFolderNamedInAnyLanguageHoldsABoard) {
  // The board lies under a folder whose name has no OEM form; its own names are DOS names.
  Board board;
  std::string folder = "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87";
  std::wstring wide_folder(64, L'\0');
  wide_folder.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), wide_folder.data(), 64)));
  std::filesystem::path place = std::filesystem::path(board.path()) / wide_folder;
  std::filesystem::create_directory(place);
  std::ofstream(place / "tavok.txt", std::ios::binary) << "A\r\nEnd\r\n";
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(place);
  open_file(file_channel, "TAVOK.TXT", FileMode::for_reading);
  EXPECT_EQ(read_line(file_channel), "A");
  close_file(file_channel);
  open_file(file_channel, "show.ans", FileMode::for_refreshing);
  write_bytes(file_channel, "shown");
  close_file(file_channel);
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::exists(place / "show.ans"));
}

TEST(WindowsNames, AHostPathOverTwoHundredSixtyCharactersWorks) {
  // Three directories of 100 characters each: their DOS forms are short, the host path long.
  Board board;
  std::filesystem::path place = std::filesystem::canonical(board.path());
  std::string dos = place.string();
  for (char letter : {'a', 'b', 'c'}) {
    std::string name = std::string(1, letter) + std::string(99, 'x');
    place /= name;
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + place.wstring()).c_str(), nullptr))
        << GetLastError() << " " << place.string();
    dos += "\\" + std::string(1, letter) + "XXXXXXX.XXX";
  }
  ASSERT_GT(place.wstring().size(), 300u);
  open_file(file_channel, dos + "\\SHOW.ANS", FileMode::for_refreshing);
  write_bytes(file_channel, "long");
  close_file(file_channel);
  std::wstring written = L"\\\\?\\" + (place / "show.ans").wstring();
  EXPECT_NE(GetFileAttributesW(written.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsNames, NewFilesThatKilledRunsLeftAreSweptAway) {
  Board board;
  board.write("tavok.pla", " 1 \r\n");
  wchar_t host[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(host, &size));
  std::wstring suffix = L"@" + std::wstring(host, size) + L".tmp";
  std::filesystem::path directory = std::filesystem::path(board.path());
  std::filesystem::path killed = directory / (L".tavok-999999-1" + suffix);
  std::filesystem::path fresh = directory / (L".tavok-999999-2" + suffix);
  for (const std::filesystem::path& file : {killed, fresh})
    std::ofstream(file, std::ios::binary) << " 9";
  std::filesystem::last_write_time(
      killed, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  platform::sweep_leftovers_in_this_run();  // as the run that shows the credit line does
  open_file(file_channel, "TAVOK.PLA", FileMode::for_replacing);
  write_bytes(file_channel, " 2 \r\n");
  close_file(file_channel);
  std::filesystem::current_path(before);
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
}
