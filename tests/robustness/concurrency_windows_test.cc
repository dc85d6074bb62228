// Overlapping runs of the Windows build on one board directory, as several nodes start them:
// each run replaces the files or meets a sharing conflict (70), and no run loses the position
// file, tears it, or leaves a new file behind.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/board.h"

namespace {

// The program's path as the host names it (a Linux path seen through wine's drive Z:).
std::wstring program_path() {
  std::string path = TAVOK_BINARY;
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
    for (char& byte : path)
      if (byte == '/') byte = '\\';
  }
  return std::wstring(path.begin(), path.end());
}

}  // namespace

TEST(WindowsConcurrency, OverlappingRunsLoseNothingAndLeaveNothing) {
  Board board;
  board.write("tavok.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  std::wstring directory = std::filesystem::path(board.path()).wstring();
  const std::regex number_line("[ -][0-9.]+ \r\n");
  // The runs' streams go to the null device, as a node's batch file would send them: a failed
  // run waits for no key.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  int good = 0, conflicts = 0, other = 0;
  for (int round = 0; round < 10; ++round) {
    std::vector<PROCESS_INFORMATION> runs;
    for (int run = 0; run < 8; ++run) {
      std::wstring line = L"\"" + program_path() + L"\" 8 show.ans";
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = startup.hStdOutput = startup.hStdError = null;
      PROCESS_INFORMATION process{};
      ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                 nullptr, directory.c_str(), &startup, &process));
      runs.push_back(process);
    }
    for (PROCESS_INFORMATION& process : runs) {
      WaitForSingleObject(process.hProcess, 60000);
      DWORD status = 1;
      GetExitCodeProcess(process.hProcess, &status);
      (status == 0 ? good : status == 70 ? conflicts : other)++;
      if (status != 0 && status != 70) std::printf("a run ended with status %lu\n", status);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    std::string position = board.read("tavok.pla").value_or("<missing>");
    EXPECT_TRUE(std::regex_match(position, number_line)) << testing::PrintToString(position);
  }
  CloseHandle(null);
  std::printf("80 overlapping runs: %d good, %d sharing conflicts, %d other\n", good, conflicts,
              other);
  EXPECT_EQ(other, 0);
  EXPECT_GT(good, 40);
  for (const std::string& name : board.names())
    EXPECT_NE(name.rfind(".tavok-", 0), 0u) << name << " was left behind";
}
