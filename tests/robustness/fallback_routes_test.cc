// The routes a run takes where its usual one is closed, each with what a reader or the next run
// must see: a directory that takes no new file, a file kept in its place for its other links.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "robustness/shared_host.h"
#include "support/display_bytes.h"

namespace {

const std::string old_display(400, 'o');  // longer than any new one: its tail must go

// A board of the board user's whose directory takes no new file while both files may be
// written.
void read_only_directory(const Board& board) {
  set_up_board(board);
  board.write("show.ans", old_display);
  for (const char* name : {"Tavok.Txt", "tavok.pla", "show.ans"})
    own(board.at(name), board_user, 0644);
  own(board.path(), board_user, 0555);
}

// A board whose display and position file each have a second name in another directory.
void files_with_other_links(const Board& board) {
  set_up_board(board);
  board.write("show.ans", old_display);
  board.make_directory("backup");
  ::link(board.at("tavok.pla").c_str(), board.at("backup/tavok.pla").c_str());
  ::link(board.at("show.ans").c_str(), board.at("backup/show.ans").c_str());
}

// The inode numbers of the two files a run writes.
std::pair<ino_t, ino_t> written_files(const Board& board) {
  return {status_of(board.at("tavok.pla")).st_ino, status_of(board.at("show.ans")).st_ino};
}

// The names the board holds beside its own and the second names of its files.
std::vector<std::string> extra_names(const Board& board) {
  std::vector<std::string> extra;
  for (const std::string& name : leftovers(board))
    if (name != "backup") extra.push_back(name);
  return extra;
}

// The system calls of a good run of tavok on a board set up by `set_up`, by name, from the
// program's start (the interrupt key turned off) to its end.
std::map<std::string, std::pair<int, int>> calls_of_a_run(void (*set_up)(const Board&)) {
  Board board;
  set_up(board);
  run_program(strace_path(),
              {"-qq", "-E", leak_check_off, "-o", board.at("trace"), TAVOK_BINARY, "8 show.ans"},
              board.path());
  std::istringstream trace(board.read("trace").value_or(""));
  std::map<std::string, std::pair<int, int>> calls;  // before the start, after it
  bool started = false;
  for (std::string line; std::getline(trace, line);) {
    if (line.find('(') == std::string::npos || line[0] == '-' || line[0] == '+') continue;
    if (line.rfind("rt_sigaction(SIGINT", 0) == 0) started = true;
    std::string name = line.substr(0, line.find('('));
    if (name == "exit_group") break;
    ++(started ? calls[name].second : calls[name].first);
  }
  return calls;
}

}  // namespace

TEST(FallbackRoutes, EachRouteLeavesTheNewFilesWholeInTheirPlace) {
  SKIP_FOR_WINDOWS_BUILD("wine runs only as the owner of its prefix, not as other users");
  NEEDS_ROOT();
  const std::string new_display = expected_display(padded("|15first entry", 3));
  struct Route {
    const char* name;
    void (*set_up)(const Board&);
    const Identity* runner;
  } routes[] = {
      {"a directory that takes no new file", read_only_directory, &board_user},
      {"files kept for their other links", files_with_other_links, nullptr},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    Board board;
    route.set_up(board);
    std::pair<ino_t, ino_t> before = written_files(board);
    Finished finished = run_as(route.runner, board);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
    EXPECT_EQ(board.read("show.ans"), new_display);
    EXPECT_EQ(written_files(board), before);  // written where they lie
    EXPECT_EQ(extra_names(board), std::vector<std::string>{});
    if (route.set_up == files_with_other_links) {
      EXPECT_EQ(board.read("backup/tavok.pla"), " 2 \r\n");
      EXPECT_EQ(board.read("backup/show.ans"), new_display);
    }
    Finished next = run_as(route.runner, board);  // the next run goes on from there
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(board.read("tavok.pla"), " 3 \r\n");
    ::chmod(board.path().c_str(), 0755);
  }
}

TEST(FallbackRoutes, AReaderNeverSeesADisplayWrittenInPlaceEmpty) {
  SKIP_FOR_WINDOWS_BUILD("wine runs only as the owner of its prefix, not as other users");
  NEEDS_ROOT();
  Board board;
  read_only_directory(board);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> empty{0};
  std::thread reader([&] {
    while (!done) {
      std::optional<std::string> bytes = board.read("show.ans");
      ++reads;
      if (bytes && bytes->empty()) ++empty;
    }
  });
  int good = 0;
  for (int run = 0; run < 60; ++run)
    good += run_as(&board_user, board).status == 0;
  done = true;
  reader.join();
  ::chmod(board.path().c_str(), 0755);
  std::printf("runs: %d good; reads: %d, empty: %d\n", good, reads.load(), empty.load());
  EXPECT_EQ(good, 60);
  EXPECT_GT(reads.load(), 60);
  EXPECT_EQ(empty.load(), 0);
}

TEST(FallbackRoutes, APositionWrittenInPlaceIsFlushedAfterItsCut) {
  SKIP_FOR_WINDOWS_BUILD("strace traces wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  Board board;
  files_with_other_links(board);
  const std::string trace = board.at("trace");
  run_program(strace_path(),
              {"-qq", "-E", leak_check_off, "-e", "trace=ftruncate,fsync,fdatasync", "-o", trace,
               TAVOK_BINARY, "8 show.ans"},
              board.path());
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
  std::istringstream calls(board.read("trace").value_or(""));
  std::vector<std::string> lines;
  for (std::string line; std::getline(calls, line);)
    lines.push_back(line);
  // The position's cut to its five bytes, then the flush of the same descriptor.
  auto cut = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("ftruncate(", 0) == 0 && line.find(", 5)") != std::string::npos;
  });
  ASSERT_NE(cut, lines.end()) << board.read("trace").value_or("");
  std::string descriptor = cut->substr(10, cut->find(',') - 10);
  EXPECT_TRUE(std::any_of(cut, lines.end(), [&](const std::string& line) {
    return line.rfind("fsync(" + descriptor + ")", 0) == 0 ||
           line.rfind("fdatasync(" + descriptor + ")", 0) == 0;
  })) << board.read("trace").value_or("");
}

TEST(FallbackRoutes, AKillAtAnyCallLeavesTheFilesWrittenInPlaceOldOrNewNeverEmpty) {
  SKIP_FOR_WINDOWS_BUILD("strace stops wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  const std::string new_display = expected_display(padded("|15first entry", 3));
  const std::string new_over_old = new_display + old_display.substr(new_display.size());
  std::map<std::string, std::pair<int, int>> calls = calls_of_a_run(files_with_other_links);
  ASSERT_FALSE(calls.empty()) << "the good run was not traced";
  int kill_points = 0;
  for (const auto& [name, counts] : calls) {
    for (int call = 1; call <= counts.second; ++call) {
      std::string injection = name + ":signal=SIGKILL:when=" + std::to_string(counts.first + call);
      SCOPED_TRACE(injection);
      Board board;
      files_with_other_links(board);
      run_with_injection(board, injection);
      ++kill_points;
      std::string position = board.read("tavok.pla").value_or("");
      EXPECT_TRUE(position == " 1 \r\n" || position == " 2 \r\n")
          << testing::PrintToString(position);
      std::string display = board.read("show.ans").value_or("");
      EXPECT_TRUE(display == old_display || display == new_display || display == new_over_old)
          << testing::PrintToString(display);
      EXPECT_EQ(board.read("backup/show.ans"), display);
      EXPECT_EQ(extra_names(board), std::vector<std::string>{});
    }
  }
  std::printf("kill points tried: %d\n", kill_points);
  EXPECT_GT(kill_points, 20);
}

TEST(FallbackRoutes, ADisplayPathNamingTheRunsOwnFilesIsRefusedAndTouchesNeither) {
  // On both hosts: the same file by its file system and number, whatever its spelling.
  struct Row {
    const char* display;  // as the command line names it
    const char* file;     // the run's own file it reaches
    bool link;            // reached through a link, which the Windows build under wine lacks
  } rows[] = {
      {"tavok.txt", "Tavok.Txt", false},   {"TAVOK.TXT", "Tavok.Txt", false},
      {"TAVOK.PLA", "tavok.pla", false},   {"./tavok.pla", "tavok.pla", false},
      {"list.ans", "Tavok.Txt", true},      // a symbolic link to the list
      {"position.ans", "tavok.pla", true},  // a second name of the position file
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.display);
    if (row.link && program_is_windows_build()) continue;  // no POSIX links under wine
    Board board;
    set_up_board(board);
    if (row.link) {
      ASSERT_EQ(::symlink("Tavok.Txt", board.at("list.ans").c_str()), 0);
      ASSERT_EQ(::link(board.at("tavok.pla").c_str(), board.at("position.ans").c_str()), 0);
    }
    const std::string list = board.read("Tavok.Txt").value_or("");
    Finished finished = run_tavok({std::string("8 ") + row.display}, board.path());
    EXPECT_EQ(finished.status, 75) << finished.errors;
    EXPECT_NE(finished.errors.find("Path/File access error: "), std::string::npos)
        << finished.errors;
    EXPECT_NE(finished.errors.find(host_path(board.at(row.file))), std::string::npos)
        << finished.errors;
    EXPECT_EQ(board.read("Tavok.Txt"), list);
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    Finished elsewhere = run_tavok({"8 show.ans"}, board.path());  // the board itself is fine
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.errors;
  }
}

TEST(FallbackRoutes, ARefusalWithoutARowOfItsOwnTakesTheCatchAllRowWithTheHostsWords) {
  SKIP_FOR_WINDOWS_BUILD("strace injects into wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  struct Row {
    const char* injection;  // a host error that no row of the file layer names
    int status;
    const char* file;      // the file the report names
    const char* position;  // what the position file holds after the run
  } rows[] = {
      {"renameat:error=EXDEV:when=1", 57, "tavok.pla", " 1 \r\n"},  // the new position file
      {"renameat:error=EXDEV:when=2", 57, "show.ans", " 2 \r\n"},   // the new display
      {"write:error=EOVERFLOW:when=1", 57, "tavok.pla", " 1 \r\n"},
      {"fsync:error=ENOLINK:when=1", 57, "tavok.pla", " 1 \r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.injection);
    Board board;
    set_up_board(board);
    Finished finished = run_with_injection(board, row.injection);
    EXPECT_EQ(finished.status, row.status) << finished.errors;
    EXPECT_EQ(finished.errors.rfind(
                  "tavok: " + board.at(row.file) + ": Device I/O error: the host refused: ", 0),
              0u)
        << finished.errors;
    EXPECT_NE(finished.errors.find("(errno "), std::string::npos) << finished.errors;
    EXPECT_EQ(board.read("tavok.pla"), row.position);
    EXPECT_EQ(leftovers(board), std::vector<std::string>{});
  }
}
