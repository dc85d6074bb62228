// Runs of the Windows build on one board directory as several nodes, a board showing the
// display file and a task killer meet them: no run loses the position file or tears it, a
// reader never finds a file missing, and a viewer holding the display costs no entry.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32_program.h"
#include "support/board.h"
#include "support/display_bytes.h"

namespace {

const std::string five_entries = "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nEnd\r\n";
const std::regex number_line("[ -][0-9.]+ \r\n");

// Opens and closes the board's files over and over, sharing as the ordinary C way does (not
// deleting), as boards and viewers do, and counts each time one of them was missing, until it
// is stopped.
class Reader {
 public:
  explicit Reader(const Board& board)
      : files_{board.at("tavok.pla"), board.at("show.ans")}, thread_([this] { read(); }) {}
  ~Reader() { stop(); }

  /// Stops reading and gives the count of opens that found no file.
  int stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    return misses_;
  }

  /// How many times the files were opened.
  int opens() const { return opens_; }

 private:
  void read() {
    while (running_) {
      for (const std::string& file : files_) {
        // The sharing of fopen(file, "rb"), in a handle that the runs started meanwhile do
        // not inherit (one they did would hold the file for their whole run).
        HANDLE open = CreateFileW(std::filesystem::path(file).wstring().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (open != INVALID_HANDLE_VALUE) {
          CloseHandle(open);
          ++opens_;
        } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
          ++misses_;
        }
      }
      Sleep(1);  // a program that looks now and then, not one that holds the file
    }
  }

  std::vector<std::string> files_;
  std::atomic<bool> running_{true};
  std::atomic<int> misses_{0};
  std::atomic<int> opens_{0};
  std::thread thread_;
};

}  // namespace

TEST(WindowsConcurrency, OverlappingRunsLoseNothingAndReadersMissNothing) {
  Board board;
  board.write("tavok.txt", five_entries);
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "old");
  Reader reader(board);
  HANDLE null = inherited_handle(L"NUL", false);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  int good = 0, conflicts = 0, other = 0;
  for (int round = 0; round < 10; ++round) {
    std::vector<PROCESS_INFORMATION> runs;
    for (int run = 0; run < 8; ++run)
      runs.push_back(start_tavok(L"8 show.ans", board.path(), null));
    for (PROCESS_INFORMATION& process : runs) {
      int status = finish_tavok(process);
      (status == 0 ? good : status == 70 ? conflicts : other)++;
      if (status != 0 && status != 70) std::printf("a run ended with status %d\n", status);
    }
    std::string position = board.read("tavok.pla").value_or("<missing>");
    EXPECT_TRUE(std::regex_match(position, number_line)) << testing::PrintToString(position);
  }
  CloseHandle(null);
  int misses = reader.stop();
  std::printf(
      "80 overlapping runs: %d good, %d sharing conflicts, %d other; %d opens by a "
      "reader, %d found no file\n",
      good, conflicts, other, reader.opens(), misses);
  EXPECT_EQ(other, 0);
  EXPECT_GT(good, 40);
  EXPECT_EQ(misses, 0);
  EXPECT_GT(reader.opens(), 0);
  for (const std::string& name : board.names())
    EXPECT_NE(name.rfind(".tavok-", 0), 0u) << name << " was left behind";
}

TEST(WindowsConcurrency, AViewerHoldingTheDisplayFileCostsNoEntry) {
  // The viewer has the display open as a C program has it (sharing reading and writing, not
  // deleting) for the whole time, and the runs inherit its handle, as the children of a board
  // program may: they cannot replace the display file, and write it where it lies. Another
  // reader keeps opening both files.
  Board board;
  board.write("tavok.txt", five_entries);
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "old");
  std::FILE* viewer = std::fopen(board.at("show.ans").c_str(), "rb");
  ASSERT_NE(viewer, nullptr);
  Reader reader(board);
  const char* entries[] = {"one", "two", "three", "four", "five"};
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(entries[run]);
    std::wstring output = std::filesystem::path(board.at("out.txt")).wstring();
    HANDLE streams = inherited_handle(output.c_str(), true);
    PROCESS_INFORMATION process = start_tavok(L"8 show.ans", board.path(), streams);
    EXPECT_EQ(finish_tavok(process), 0) << board.read("out.txt").value_or("");
    CloseHandle(streams);
    EXPECT_EQ(board.read("tavok.pla"), " " + std::to_string(run + 2) + " \r\n");
    EXPECT_EQ(board.read("show.ans"), expected_display(padded(entries[run])));
  }
  std::fclose(viewer);
  EXPECT_EQ(reader.stop(), 0);
  for (const std::string& name : board.names())
    EXPECT_NE(name.rfind(".tavok-", 0), 0u) << name << " was left behind";
}

TEST(WindowsConcurrency, AViewerHoldingTheDisplayForAMomentCostsNoEntry) {
  // Another program opens the display file for reading and holds it while a run starts. One
  // that shares no deletion refuses the run's rename over it: a hold that ends within two
  // seconds is waited out, and the display is replaced as ever. A longer one fails the run
  // before the position moves on: the entry is shown by the next run.
  struct Case {
    const wchar_t* sharing;
    const wchar_t* milliseconds;
    bool shown;
  } cases[] = {{L"read", L"300", true},
               {L"read", L"1200", true},
               {L"read-write", L"300", true},
               {L"none", L"300", true},
               {L"read", L"4000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::filesystem::path(c.sharing).string() << " for "
                                    << std::filesystem::path(c.milliseconds).string() << " ms");
    Board board;
    board.write("tavok.txt", five_entries);
    board.write("tavok.pla", " 1 \r\n");
    board.write("show.ans", "old");
    std::wstring ready = std::filesystem::path(board.at("held")).wstring();
    std::wstring line = L"\"" + host_path_of(TAVOK_HOLD_FILE_BINARY) + L"\" \"" +
                        std::filesystem::path(board.at("show.ans")).wstring() + L"\" " + c.sharing +
                        L" " + c.milliseconds + L" \"" + ready + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION viewer{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &viewer));
    for (int wait = 0; wait < 1000 && GetFileAttributesW(ready.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++wait)
      Sleep(10);
    EXPECT_NE(GetFileAttributesW(ready.c_str()), INVALID_FILE_ATTRIBUTES) << "the file was held";
    EXPECT_EQ(run_tavok_quietly(L"8 show.ans", board.path()), c.shown ? 0 : 70);
    EXPECT_EQ(board.read("tavok.pla"), c.shown ? " 2 \r\n" : " 1 \r\n");
    EXPECT_EQ(board.read("show.ans"), c.shown ? expected_display(padded("one")) : "old");
    EXPECT_EQ(finish_tavok(viewer), 0);
    for (const std::string& name : board.names())
      EXPECT_NE(name.rfind(".tavok-", 0), 0u) << name << " was left behind";
  }
}

TEST(WindowsConcurrency, RunsKilledAtAnyMomentLeaveABoardThatRuns) {
  // A node rebooted or a task killed at a random moment of a run, a bounded number of times;
  // then every run must succeed and find the position whole.
  Board board;
  board.write("tavok.txt", five_entries);
  board.write("tavok.pla", " 1 \r\n");
  HANDLE null = inherited_handle(L"NUL", false);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int> moment(0, 80);
  int killed = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    // Without a console of its own, so that no console host outlives the killed run.
    PROCESS_INFORMATION process = start_tavok(L"8 show.ans", board.path(), null, DETACHED_PROCESS);
    ASSERT_NE(process.hProcess, nullptr);
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(moment(random))) == WAIT_TIMEOUT) {
      TerminateProcess(process.hProcess, 9);
      ++killed;
    }
    int status = finish_tavok(process);
    EXPECT_TRUE(status == 0 || status == 9) << "status " << status;
    std::string position = board.read("tavok.pla").value_or("<missing>");
    EXPECT_TRUE(std::regex_match(position, number_line)) << testing::PrintToString(position);
  }
  CloseHandle(null);
  std::printf("40 runs, %d killed before they ended\n", killed);
  EXPECT_GT(killed, 0);
  for (int run = 0; run < 6; ++run)
    EXPECT_EQ(run_tavok_quietly(L"8 show.ans", board.path()), 0);
  std::string position = board.read("tavok.pla").value_or("<missing>");
  EXPECT_TRUE(std::regex_match(position, number_line)) << testing::PrintToString(position);
  EXPECT_TRUE(board.read("show.ans").has_value());
}
