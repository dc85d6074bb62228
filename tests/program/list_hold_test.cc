// tavok-list's changes made at once: each holds the board from its reading of the list to its
// replacing it, so that none is lost and no backup is put in the place of another; a run that
// finds the board held past its wait changes nothing and says so.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

// Runs one tavok-list command for each of the words at once, each of its words after
// `command`; the output names each run that failed.
Finished all_at_once(const Board& board, const std::string& command,
                     const std::vector<std::string>& words) {
  std::string script;
  for (const std::string& word : words) {
    script +=
        "( \"$0\" " + command + " " + word + " >/dev/null 2>&1 || echo failed " + word + " ) & ";
  }
  return run_program("/bin/sh", {"-c", script + "wait", TAVOK_LIST_BINARY}, board.path(), "", 120);
}

std::string entries(int from, int to) {
  std::string list;
  for (int number = from; number <= to; ++number)
    list += "e" + std::to_string(number) + "\r\n";
  return list;
}

}  // namespace

TEST(ListHold, ChangesMadeAtOnceAllLandAndEachKeepsABackupOfItsOwn) {
  SKIP_FOR_WINDOWS_BUILD("the host holds no directory");
  Board board;
  ASSERT_EQ(run_program(TAVOK_LIST_BINARY, {"init", "first"}, board.path()).status, 0);
  std::vector<std::string> words;
  for (int number = 1; number <= 10; ++number)
    words.push_back("e" + std::to_string(number));
  Finished added = all_at_once(board, "add", words);
  EXPECT_EQ(added.output, "");
  std::string list = *board.read("tavok.txt");
  for (const std::string& word : words)
    EXPECT_NE(list.find(word + "\r\n"), std::string::npos) << word << " lost: " << list;
  EXPECT_EQ(list.size(), std::string("first\r\nEnd\r\n").size() + entries(1, 10).size());

  board.write("tavok.txt", entries(1, 10) + "End\r\n");
  Finished removed = all_at_once(board, "remove", {"2", "3", "4", "5", "6"});
  EXPECT_EQ(removed.output, "");
  // Whatever the order, five entries went, and each of the five backups holds the list as one
  // change found it: each with one entry more than the next.
  std::string left = *board.read("tavok.txt");
  EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 6) << left;
  std::set<std::size_t> entries_before;
  for (const char* name :
       {"tavok.bak", "tavok.bak.2", "tavok.bak.3", "tavok.bak.4", "tavok.bak.5"}) {
    std::optional<std::string> backup = board.read(name);
    ASSERT_TRUE(backup.has_value()) << name;
    entries_before.insert(std::count(backup->begin(), backup->end(), '\n') - 1);
  }
  EXPECT_EQ(entries_before, (std::set<std::size_t>{6, 7, 8, 9, 10}));
}

TEST(ListHold, AChangeThatFindsTheBoardHeldWaitsThenChangesNothing) {
  SKIP_FOR_WINDOWS_BUILD("the host holds no directory");
  Board board;
  board.write("tavok.txt", "one\r\ntwo\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  int held = ::open(board.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"add", "three"}, {"remove", "1"}, {"fix"}}) {
    Finished run = run_program(TAVOK_LIST_BINARY, command, board.path(), "", 60);
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_NE(run.errors.find(board.path() +
                              ": another tavok-list is changing this board, and still was after "
                              "5 seconds; nothing was changed; run this again once it has ended"),
              std::string::npos)
        << run.errors;
  }
  EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
  EXPECT_EQ(board.read("tavok.txt"), "one\r\ntwo\r\nEnd\r\n");
  // Reading the board needs no hold; once it is let go, changes go on.
  EXPECT_EQ(run_program(TAVOK_LIST_BINARY, {"show"}, board.path()).status, 0);
  ::close(held);
  EXPECT_EQ(run_program(TAVOK_LIST_BINARY, {"add", "three"}, board.path()).status, 0);
  EXPECT_EQ(board.read("tavok.txt"), "one\r\ntwo\r\nthree\r\nEnd\r\n");
}

TEST(ListHold, AnEditHoldsTheBoardOnlyToWriteBack) {
  SKIP_FOR_WINDOWS_BUILD("the host holds no directory");
  Board board;
  Board state;  // the editor's private directory goes here
  board.write("tavok.txt", "one\r\ntwo\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  // The editor changes the copy, then has another process take the board's hold and keep it
  // past the edit's wait: the edit cannot write back, and keeps the copy for another try.
  state.write("editor",
              "#!/bin/sh\nprintf 'one\\ntwo edited\\n' > \"$1\"\n"
              "flock -x " +
                  board.path() + " sh -c 'touch " + state.at("held") +
                  "; sleep 8' >/dev/null 2>&1 &\n"
                  "i=0; while [ ! -e " +
                  state.at("held") + " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n");
  ASSERT_EQ(::chmod(state.at("editor").c_str(), 0755), 0);
  Finished edited = run_program("/usr/bin/env",
                                {"-u", "VISUAL", "XDG_STATE_HOME=" + state.path(),
                                 "EDITOR=" + state.at("editor"), TAVOK_LIST_BINARY, "edit"},
                                board.path(), "", 60);
  EXPECT_EQ(edited.status, 1);
  EXPECT_NE(edited.errors.find(": another tavok-list is changing this board"), std::string::npos)
      << edited.errors;
  EXPECT_NE(edited.errors.find("the edit is kept in "), std::string::npos) << edited.errors;
  EXPECT_EQ(board.read("tavok.txt"), "one\r\ntwo\r\nEnd\r\n");
  EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
}
