// Several nodes on one board directory that a network share serves: the directory is served
// once, over SFTP, SMB or GlusterFS, and mounted twice through FUSE, each mount a node with a
// host name of its own. Runs one after another on alternating nodes rotate exactly; many runs
// at once on both nodes never fail nor lose a file (on GlusterFS, whose client has lapses of
// its own, no more than the plainest replacement does on the same mounts); tavok-list adds
// entries on one node while the other runs; a name that a node's listing lacks is looked for
// again. A case skips, saying why, where the machine lacks FUSE, a client or a server.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/settling.h"
#include "robustness/checks.h"
#include "support/display_bytes.h"
#include "support/network_share.h"
#include "support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const list_entries[] = {"one", "two", "three", "four", "five"};
const std::string list_bytes = "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nEnd\r\n";
const std::string credit_line = "       |15Dravik Software: " TAVOK_MAKER_ADDRESS;

// Every display file that a run on the board can write.
std::set<std::string> possible_displays() {
  std::set<std::string> displays;
  for (const char* entry : list_entries)
    displays.insert(expected_display(padded(entry)));
  displays.insert(expected_display(padded(credit_line, 3)));
  return displays;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : " ") + name;
  return text;
}

// Runs `runs_per_round` programs at once, half on each node, half of them writing the display
// file that both nodes write and half one that only their own node writes, for `rounds`
// rounds, and counts the problems: runs that failed, display files missing or not whole when
// read from either node once a round has ended, and position files that are not a number line.
struct Problems {
  int failed_runs = 0;    ///< Runs that did not end with status 0.
  int missing_files = 0;  ///< Display files that a node could not read, or read torn.
  int bad_positions = 0;  ///< Rounds after which the position file was not a number line.
  std::string first;      ///< What the first problem was.
  int total() const { return failed_runs + missing_files + bad_positions; }
};

const char* const display_names[] = {"show.ans", "node1.ans", "node2.ans"};

Problems count_problems(const SharedBoard& board, const std::string& program, int rounds,
                        const std::set<std::string>& whole_displays) {
  const int runs_per_round = 16;
  auto display_of = [](int run) {
    return run % 4 < 2 ? std::string("show.ans") : "node" + std::to_string(run % 2 + 1) + ".ans";
  };
  Problems problems;
  auto note = [&](int& count, const std::string& what) {
    ++count;
    if (problems.first.empty()) problems.first = what;
  };
  for (int round = 1; round <= rounds; ++round) {
    std::vector<std::pair<pid_t, std::string>> runs;
    for (int run = 0; run < runs_per_round; ++run) {
      std::string log = board.log_path("run" + std::to_string(run));
      std::filesystem::remove(log);
      runs.emplace_back(board.start_on(run % 2 + 1, {program, "8", display_of(run)}, log), log);
    }
    for (const auto& [child, log] : runs) {
      if (wait_for_child(child, 60) != 0) note(problems.failed_runs, read_file(log).value_or(""));
    }
    std::string position = board.read("tavok.pla").value_or("<missing>");
    if (!is_number_line(position)) note(problems.bad_positions, "tavok.pla: " + position);
    for (int node = 1; node <= 2; ++node) {
      // Each node sees the position file that the last run saved.
      std::string seen = read_file(board.node(node) + "/tavok.pla").value_or("<missing>");
      if (seen != position) {
        note(problems.bad_positions,
             "tavok.pla from node " + std::to_string(node) + ": " + seen + " for " + position);
      }
    }
    for (int node = 1; node <= 2; ++node) {
      for (const char* name : display_names) {
        std::optional<std::string> display = read_file(board.node(node) + "/" + name);
        bool whole = display && (whole_displays.empty() ? !display->empty()
                                                        : whole_displays.count(*display) == 1);
        if (!whole) {
          note(problems.missing_files, std::string(name) + " from node " + std::to_string(node) +
                                           ": " + display.value_or("<missing>"));
        }
      }
    }
  }
  return problems;
}

// Why runs at once are not measured over SMB here: the machine's kernel has no SMB client,
// and the one FUSE client (smbnetfs) fails requests of its own while a file is replaced.
const char* const smb_client_under_load =
    "runs at once over SMB measure the client here, not tavok: this kernel mounts no SMB share "
    "(no cifs), and smbnetfs drops its server connection whenever the server refuses one "
    "request (an open or a stat of a file that another node is replacing) and fails every "
    "request then under way on that mount with EIO (8 to 88 of 480 runs in 16 at once), and "
    "its library replaces a file by removing it first, so the name is missing on every node "
    "for a moment";

// Why runs at once over GlusterFS are held against the plain protocol instead.
const char* const gluster_client_under_load =
    "runs at once over GlusterFS are counted against the plainest replacement protocol on the "
    "same mounts (GlusterShare.ManyRunsAtOnceHaveNoMoreProblemsThanThePlainProtocol): its FUSE "
    "client shows a file that another node has just replaced as missing for a moment";

class NetworkShare : public testing::TestWithParam<Protocol> {
 protected:
  void SetUp() override {
    board_ = std::make_unique<SharedBoard>(GetParam());
    if (!board_->skip_reason().empty()) GTEST_SKIP() << board_->skip_reason();
    board_->write("tavok.txt", list_bytes);
    board_->write("tavok.pla", " 1 \r\n");
  }

  void TearDown() override { board_.reset(); }

  // Runs tavok on a node and waits for it, at most 30 seconds: its exit status.
  int run_on(int node, const std::string& display, const std::string& log) {
    return wait_for_child(board_->start_on(node, {TAVOK_BINARY, "8", display}, log), 30);
  }

  std::unique_ptr<SharedBoard> board_;
};

TEST_P(NetworkShare, RunsOnAlternatingNodesRotateExactly) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  // Two turns of the list and two entries more, each run on the other node from the last.
  std::vector<std::string> expected;
  for (int turn = 0; turn < 2; ++turn) {
    for (const char* entry : list_entries)
      expected.push_back(expected_display(padded(entry)));
    expected.push_back(expected_display(padded(credit_line, 3)));
  }
  expected.push_back(expected_display(padded(list_entries[0])));
  expected.push_back(expected_display(padded(list_entries[1])));
  std::string log = board_->log_path("alternating");
  for (std::size_t run = 0; run < expected.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    int node = 1 + static_cast<int>(run % 2);
    ASSERT_EQ(run_on(node, "show.ans", log), 0) << read_file(log).value_or("");
    EXPECT_EQ(board_->read("show.ans").value_or("<missing>"), expected[run]);
  }
  EXPECT_EQ(board_->read("tavok.pla").value_or(""), " 3 \r\n");
  EXPECT_EQ(joined(settled_strays(*board_, {"show.ans", "tavok.pla", "tavok.txt"})), "");
}

TEST_P(NetworkShare, ManyRunsAtOnceOnBothNodesNeverFailNorLoseAFile) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  if (GetParam() == Protocol::smb) GTEST_SKIP() << smb_client_under_load;
  if (GetParam() == Protocol::gluster) GTEST_SKIP() << gluster_client_under_load;
  // Half the runs of each node write the display file that both nodes write, half one that
  // only their own node writes.
  const int rounds = 20;
  const int runs_per_round = 16;
  auto display_of = [](int run) {
    return run % 4 < 2 ? std::string("show.ans") : "node" + std::to_string(run % 2 + 1) + ".ans";
  };
  const std::set<std::string> displays = possible_displays();
  const std::vector<std::string> own = {"show.ans", "node1.ans", "node2.ans", "tavok.pla",
                                        "tavok.txt"};
  int failed = 0;
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::pair<pid_t, std::string>> runs;
    for (int run = 0; run < runs_per_round; ++run) {
      std::string log = board_->log_path("run" + std::to_string(run));
      std::filesystem::remove(log);
      runs.emplace_back(board_->start_on(run % 2 + 1, {TAVOK_BINARY, "8", display_of(run)}, log),
                        log);
    }
    for (const auto& [child, log] : runs) {
      if (wait_for_child(child, 60) != 0) {
        ++failed;
        ADD_FAILURE() << "a run failed: " << read_file(log).value_or("");
      }
    }
    EXPECT_TRUE(is_number_line(board_->read("tavok.pla").value_or("<missing>")));
    for (const char* name : display_names) {
      std::optional<std::string> display = board_->read(name);
      EXPECT_TRUE(display && displays.count(*display) == 1)
          << name << ": " << testing::PrintToString(display.value_or("<missing>"));
      for (int node = 1; node <= 2; ++node) {
        EXPECT_EQ(read_file(board_->node(node) + "/" + name), display)
            << name << " on node " << node;
      }
    }
    EXPECT_EQ(joined(settled_strays(*board_, own)), "");
  }
  std::printf("%d of %d runs at once over two nodes failed\n", failed, rounds * runs_per_round);
}

// GlusterFS's FUSE client has lapses of its own: for a moment after another node replaced a
// file, a reader may find it missing (ENOENT, ESTALE), and now and then a rename or an open of
// its own fails so. So tavok's problems over three trials are held against those of the
// plainest replacement protocol (tests/support/plain_replacement.cc) on the same mounts in
// the same minutes, trial by trial: tavok may have at most three more in all.
TEST(GlusterShare, ManyRunsAtOnceHaveNoMoreProblemsThanThePlainProtocol) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  SharedBoard board(Protocol::gluster);
  if (!board.skip_reason().empty()) GTEST_SKIP() << board.skip_reason();
  const int trials = 3;
  const int rounds = 20;
  const std::set<std::string> displays = possible_displays();
  Problems tavok_problems, plain_problems;
  auto add = [](Problems& all, const Problems& trial) {
    all.failed_runs += trial.failed_runs;
    all.missing_files += trial.missing_files;
    all.bad_positions += trial.bad_positions;
    if (all.first.empty()) all.first = trial.first;
  };
  for (int trial = 1; trial <= trials; ++trial) {
    for (bool plain : {false, true}) {
      board.write("tavok.txt", list_bytes);
      board.write("tavok.pla", " 1 \r\n");
      Problems found = count_problems(board, plain ? TAVOK_PLAIN_REPLACEMENT : TAVOK_BINARY, rounds,
                                      plain ? std::set<std::string>{} : displays);
      add(plain ? plain_problems : tavok_problems, found);
      if (!plain) {
        EXPECT_EQ(joined(settled_strays(
                      board, {"show.ans", "node1.ans", "node2.ans", "tavok.pla", "tavok.txt"})),
                  "")
            << "trial " << trial;
      }
      for (const std::string& stray : strays(board, {"tavok.pla", "tavok.txt"}))
        board.remove(stray);
    }
  }
  std::printf(
      "GlusterFS, %d trials of %d rounds of 16 runs: tavok %d problems (%d failed runs, "
      "%d files missing, %d bad positions), the plain protocol %d (%d, %d, %d)\n",
      trials, rounds, tavok_problems.total(), tavok_problems.failed_runs,
      tavok_problems.missing_files, tavok_problems.bad_positions, plain_problems.total(),
      plain_problems.failed_runs, plain_problems.missing_files, plain_problems.bad_positions);
  EXPECT_LE(tavok_problems.total(), plain_problems.total() + 3)
      << "tavok's first problem: " << tavok_problems.first;
  EXPECT_EQ(tavok_problems.bad_positions, 0) << tavok_problems.first;
}

TEST_P(NetworkShare, ListGrowsOnOneNodeWhileTheOtherRuns) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  if (GetParam() == Protocol::smb) GTEST_SKIP() << smb_client_under_load;
  if (GetParam() == Protocol::gluster) GTEST_SKIP() << gluster_client_under_load;
  const int additions = 20;
  std::string list_log = board_->log_path("list");
  pid_t adding = ::fork();
  if (adding == 0) {
    // One entry after another on node 1; the child's status says how many failed.
    int failures = 0;
    for (int addition = 1; addition <= additions; ++addition) {
      pid_t add = board_->start_on(
          1, {TAVOK_LIST_BINARY, "add", "added " + std::to_string(addition)}, list_log);
      if (wait_for_child(add, 30) != 0) ++failures;
    }
    ::_exit(failures);
  }
  // Runs on node 2, four at a time, until the additions are done.
  int runs = 0;
  int failed = 0;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
  int added_failures = -1;
  while (added_failures < 0 && Clock::now() < deadline) {
    std::vector<pid_t> batch;
    std::string log = board_->log_path("runs");
    for (int run = 0; run < 4; ++run)
      batch.push_back(board_->start_on(2, {TAVOK_BINARY, "8", "show.ans"}, log));
    for (pid_t child : batch) {
      ++runs;
      if (wait_for_child(child, 60) != 0) ++failed;
    }
    int status = 0;
    if (::waitpid(adding, &status, WNOHANG) == adding) {
      added_failures = WIFEXITED(status) ? WEXITSTATUS(status) : additions;
    }
  }
  if (added_failures < 0) added_failures = wait_for_child(adding, 1);
  EXPECT_EQ(added_failures, 0) << read_file(list_log).value_or("");
  EXPECT_EQ(failed, 0) << read_file(board_->log_path("runs")).value_or("");
  std::string list = board_->read("tavok.txt").value_or("");
  for (int addition = 1; addition <= additions; ++addition) {
    std::string line = "added " + std::to_string(addition) + "\r\n";
    EXPECT_NE(list.find(line), std::string::npos) << line << " is not in " << list;
  }
  EXPECT_EQ(list.rfind("End\r\n"), list.size() - 5) << list;
  EXPECT_TRUE(is_number_line(board_->read("tavok.pla").value_or("<missing>")));
  std::printf("%d runs on the other node meanwhile\n", runs);
  EXPECT_EQ(joined(settled_strays(*board_, {"show.ans", "tavok.pla", "tavok.txt"})), "");
}

TEST_P(NetworkShare, ANameTheListingLacksIsLookedForAgain) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // A run whose names are found as spelled lists no directory (smbnetfs answers to every
  // spelling, so there the listing tells the one it stores). A share's listing may lag
  // behind another node's change, so a name that is not found is looked for again, listing
  // and all: once before a file is made under it, and through the whole wait before a file to
  // read counts as missing. Each listing ends in one empty read of the directory.
  auto listings = [&](const std::string& display) {
    std::string trace = board_->log_path("listings.trace");
    std::string log = board_->log_path("listings");
    int status = wait_for_child(
        board_->start_on(1,
                         {strace_path(), "-f", "-qq", "-E", leak_check_off, "-o", trace, "-e",
                          "trace=getdents64", TAVOK_BINARY, "8", display},
                         log),
        30);
    std::string calls = read_file(trace).value_or("");
    int ends = 0;
    for (std::size_t at = calls.find(") = 0\n"); at != std::string::npos;
         at = calls.find(") = 0\n", at + 1)) {
      ++ends;
    }
    return std::pair<int, int>{status, ends};
  };
  // First the list, a name that no node has seen yet, so that no client's cache still holds it.
  board_->remove("tavok.txt");
  auto [missing_status, missing] = listings("show.ans");
  EXPECT_EQ(missing_status, 53);
  board_->write("tavok.txt", list_bytes);
  ASSERT_EQ(run_on(1, "show.ans", board_->log_path("first")), 0);
  auto [there_status, there] = listings("show.ans");
  EXPECT_EQ(there_status, 0);
  auto [made_status, made] = listings("new.ans");
  EXPECT_EQ(made_status, 0);
  EXPECT_EQ(there, GetParam() == Protocol::smb ? 1 : 0);
  EXPECT_EQ(made, 2);
  int tries = 0;
  while (platform::waited_out(platform::Holdup::network_share, tries, [](unsigned) {})) {
  }
  EXPECT_EQ(missing, 1 + tries);
}

TEST_P(NetworkShare, ARenameRefusedWhileAnotherClientHoldsTheFileIsMadeAgain) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // On a share, EACCES and EBUSY say that another client holds the old file for the moment
  // (on a local file system they stand: ShareRefusals below).
  for (const char* error : {"EACCES", "EBUSY"}) {
    SCOPED_TRACE(error);
    board_->write("tavok.pla", " 1 \r\n");
    std::string log = board_->log_path("held");
    int status = wait_for_child(
        board_->start_on(1,
                         {strace_path(), "-f", "-qq", "-E", leak_check_off, "-o", "/dev/null", "-e",
                          std::string("inject=renameat:error=") + error + ":when=1..2",
                          TAVOK_BINARY, "8", "show.ans"},
                         log),
        30);
    EXPECT_EQ(status, 0) << read_file(log).value_or("");
    EXPECT_EQ(board_->read("tavok.pla"), " 2 \r\n");
  }
}

TEST(ShareRefusals, ARenameRefusedWhileTheNewFileIsThereIsMadeAgain) {
  SKIP_FOR_WINDOWS_BUILD("strace injects into wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // A client that replaces in two steps refuses a rename with ENOENT or EEXIST while another
  // process does the same; the run's new file is still there, so it is renamed again. EACCES
  // means that another client holds the file only on a network file system: on this local one
  // it stands, and the old position file stays.
  const struct {
    const char* error;
    int status;
    const char* position;
  } cases[] = {{"ENOENT", 0, " 2 \r\n"},
               {"EEXIST", 0, " 2 \r\n"},
               {"EACCES", 75, " 1 \r\n"},
               {"EBUSY", 70, " 1 \r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Board board;
    set_up_board(board);
    Finished finished =
        run_with_injection(board, std::string("renameat:error=") + c.error + ":when=1..3");
    EXPECT_EQ(finished.status, c.status) << finished.errors;
    EXPECT_EQ(board.read("tavok.pla"), c.position);
    if (c.status == 0) {
      EXPECT_EQ(board.read("show.ans"), expected_display(padded("|15first entry", 3)));
    }
    EXPECT_EQ(leftovers(board), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkShare,
                         testing::Values(Protocol::sftp, Protocol::smb, Protocol::gluster),
                         [](const testing::TestParamInfo<Protocol>& info) {
                           return info.param == Protocol::sftp  ? "Sftp"
                                  : info.param == Protocol::smb ? "Smb"
                                                                : "Gluster";
                         });

}  // namespace
