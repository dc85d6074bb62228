// Boards on a shared host: directories that other members of the board's group can write, runs
// by root and by service users, links and FIFOs planted by someone else, signals and closed
// streams. The cases that act as other users run as root and skip with a message otherwise;
// the users are numbers of the test's own, which need no entry in the password file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <algorithm>
#include <regex>

#include "robustness/checks.h"
#include "support/display_bytes.h"
#include "support/report_pattern.h"

namespace {

const Identity board_user{20001, 20010};
const Identity other_member{20002, 20010};
const Identity stranger{20003, 20030};

// The built program where other users can run it: in place, or else a copy in a directory of
// its own under /tmp (a directory on the build's path may shut them out).
const std::string& program_for_others() {
  static const std::string program = [] {
    if (run_program_as(board_user, TAVOK_BINARY, {"--version"}, "/", 10).status == 0) {
      return std::string(TAVOK_BINARY);
    }
    static const std::filesystem::path copy =
        std::filesystem::path("/tmp") / ("tavok-for-others-" + std::to_string(::getpid()));
    // Removed when the tests end.
    static const struct Remover {
      ~Remover() {
        std::error_code ignored;
        std::filesystem::remove_all(copy, ignored);
      }
    } remover;
    std::filesystem::create_directories(copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    std::filesystem::copy_file(TAVOK_BINARY, copy / "tavok",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy / "tavok", std::filesystem::perms(0755));
    return (copy / "tavok").string();
  }();
  return program;
}

#define NEEDS_ROOT()                                    \
  if (::geteuid() != 0) {                               \
    GTEST_SKIP() << "acting as other users needs root"; \
  }

const std::string good_list = "first\r\nsecond\r\nEnd\r\n";

// A board directory owned by `owner`, group-writable for the board's group and not sticky,
// as boards are set up for their nodes.
void share(const Board& board, unsigned owner) {
  ASSERT_EQ(::chown(board.path().c_str(), owner, board_user.gid), 0);
  ASSERT_EQ(::chmod(board.path().c_str(), 0775), 0);
}

void own(const std::string& path, const Identity& identity, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), identity.uid, identity.gid), 0);
  if (mode != 0) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
}

// A board of the given owner in the board's group, whose two data files are the board user's
// and writable by the group, as a board shared by its group is kept.
void set_up_group_board(const Board& board, unsigned owner) {
  share(board, owner);
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  for (const char* name : {"tavok.txt", "tavok.pla"})
    own(board.at(name), board_user, 0664);
}

Finished run_as(const Identity* identity, const Board& board,
                const std::string& arguments = "8 show.ans", int seconds = 20) {
  if (identity == nullptr) return run_program(TAVOK_BINARY, {arguments}, board.path(), "", seconds);
  return run_program_as(*identity, program_for_others(), {arguments}, board.path(), seconds);
}

struct stat status_of(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

std::string access_list_of(const std::string& path) {
  char bytes[1024];
  ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
  return size > 0 ? std::string(bytes, static_cast<std::size_t>(size)) : "";
}

}  // namespace

TEST(SharedHost, ALinkOfAnotherUserIsNeverFollowed) {
  SKIP_FOR_WINDOWS_BUILD(
      "wine follows a POSIX link unseen, and the Windows host has no owners of links");
  NEEDS_ROOT();
  struct Case {
    const char* planted;     // the board file the link stands in for
    Identity link_owner;     // who made the link
    unsigned board_owner;    // whose the board directory is
    const Identity* runner;  // none: root
  } cases[] = {
      {"tavok.txt", other_member, 0, nullptr},
      {"tavok.pla", other_member, 0, nullptr},
      {"show.ans", other_member, 0, nullptr},
      // Root acts as the board's user, whom the member's link does not belong to either.
      {"tavok.pla", other_member, board_user.uid, nullptr},
      // The owner of the directory is no one the runner trusts.
      {"show.ans", board_user, board_user.uid, &other_member},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.planted) + ", link of " + std::to_string(c.link_owner.uid) +
                 ", board of " + std::to_string(c.board_owner));
    Board board;
    Board elsewhere;
    set_up_group_board(board, c.board_owner);
    const std::string secret = "root's secret\r\nEnd\r\n";
    elsewhere.write("secret", secret);
    ::chmod(elsewhere.at("secret").c_str(), 0600);
    std::filesystem::remove(board.at(c.planted));
    ASSERT_EQ(::symlink(elsewhere.at("secret").c_str(), board.at(c.planted).c_str()), 0);
    own(board.at(c.planted), c.link_owner, 0);

    Finished finished = run_as(c.runner, board);
    EXPECT_EQ(finished.status, 75) << finished.output;
    EXPECT_TRUE(std::regex_match(finished.output, report_pattern("Path/File access error")));
    EXPECT_EQ(finished.errors,
              "tavok: " + board.at(c.planted) +
                  ": Path/File access error: a symbolic link that belongs to another user is not "
                  "followed (only links of this user or of root are); put the file or directory "
                  "itself in its place, or let the board's user own the link (chown -h)\n");
    EXPECT_EQ(elsewhere.read("secret"), secret);
    EXPECT_TRUE(S_ISLNK(status_of(board.at(c.planted)).st_mode));
    if (std::string(c.planted) != "show.ans") {
      EXPECT_EQ(board.read("show.ans"), std::nullopt);
    }
  }
}

TEST(SharedHost, AHardLinkInABoardOthersWriteIsNeverWrittenThrough) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // On a host that lets any user link any file (fs.protected_hardlinks=0) a member can put a
  // hard link to a file of the runner's in place of a board file. Root makes the link here as
  // the member could there; the file linked to must keep its bytes.
  struct Case {
    const char* planted;
    unsigned board_owner;  // root runs as this user
  } cases[] = {{"show.ans", 0},
               {"tavok.pla", 0},
               {"show.ans", board_user.uid},
               {"tavok.pla", board_user.uid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.planted) + ", board of " + std::to_string(c.board_owner));
    Board board;
    Board elsewhere;
    set_up_group_board(board, c.board_owner);
    const std::string secret = " 9 \r\nthe runner's own\r\n";
    elsewhere.write("secret", secret);
    own(elsewhere.at("secret"), Identity{c.board_owner, 0}, 0600);
    std::filesystem::remove(board.at(c.planted));
    ASSERT_EQ(::link(elsewhere.at("secret").c_str(), board.at(c.planted).c_str()), 0);

    Finished finished = run_as(nullptr, board);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(elsewhere.read("secret"), secret);
    EXPECT_NE(board.read(c.planted), secret);
  }
}

TEST(SharedHost, ALinkOfTheRunnerOrOfRootIsFollowedAndKept) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  struct Case {
    const char* name;
    const Identity* runner;
    Identity link_owner;
  } cases[] = {
      {"the runner's own link", &other_member, other_member},
      {"a link of root", &other_member, Identity{0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    share(board, board_user.uid);
    board.make_directory("data");
    ::chown(board.at("data").c_str(), board_user.uid, board_user.gid);
    ::chmod(board.at("data").c_str(), 0775);
    board.write("tavok.txt", good_list);
    board.write("data/position", " 1 \r\n");
    board.write("data/show.ans", "old");
    own(board.at("tavok.txt"), board_user, 0664);
    own(board.at("data/position"), board_user, 0664);
    own(board.at("data/show.ans"), board_user, 0664);
    ASSERT_EQ(::symlink("data/position", board.at("tavok.pla").c_str()), 0);
    ASSERT_EQ(::symlink("data/show.ans", board.at("show.ans").c_str()), 0);
    own(board.at("tavok.pla"), c.link_owner, 0);
    own(board.at("show.ans"), c.link_owner, 0);

    Finished finished = run_as(c.runner, board);
    EXPECT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(board.read("data/position"), " 2 \r\n");
    EXPECT_EQ(board.read("data/show.ans"), expected_display(padded("first")));
    EXPECT_TRUE(S_ISLNK(status_of(board.at("tavok.pla")).st_mode));
    EXPECT_TRUE(S_ISLNK(status_of(board.at("show.ans")).st_mode));
  }
}

TEST(SharedHost, AGroupBoardTakenInTurnsKeepsItsGroupModeAndAccessList) {
  SKIP_FOR_WINDOWS_BUILD(
      "wine runs only as the owner of its prefix, not as the board's other users");
  NEEDS_ROOT();
  Board board;
  share(board, board_user.uid);
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "");
  for (const char* name : {"tavok.txt", "tavok.pla", "show.ans"})
    own(board.at(name), board_user, 0660);
  // One more user may read the position file through its access list.
  Finished acl =
      run_program("/usr/bin/setfacl", {"-m", "u:20003:r", board.at("tavok.pla")}, board.path());
  bool with_access_list = acl.status == 0;
  std::string access_list = access_list_of(board.at("tavok.pla"));
  mode_t position_mode = status_of(board.at("tavok.pla")).st_mode & 07777;

  const Identity* turns[] = {&other_member, &board_user, &other_member, &board_user};
  int turn = 0;
  for (const Identity* runner : turns) {
    SCOPED_TRACE("turn " + std::to_string(++turn));
    Finished finished = run_as(runner, board);
    ASSERT_EQ(finished.status, 0) << finished.output;
    for (const char* name : {"tavok.pla", "show.ans"}) {
      struct stat status = status_of(board.at(name));
      EXPECT_EQ(status.st_gid, board_user.gid) << name;
      EXPECT_EQ(status.st_mode & 07777, std::string(name) == "show.ans" ? 0660u : position_mode)
          << name;
    }
    if (with_access_list) {
      EXPECT_EQ(access_list_of(board.at("tavok.pla")), access_list);
    }
  }
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");  // 1, 2, credit, 1, 2
  if (!with_access_list) std::printf("setfacl is missing: the access list was not tried\n");
}

TEST(SharedHost, ADirectoryThatTakesNoNewFileIsWrittenInPlaceOrNamed) {
  SKIP_FOR_WINDOWS_BUILD(
      "wine runs only as the owner of its prefix, not as the board's other users");
  NEEDS_ROOT();
  // The board's directory belongs to root and only the files grant the group write access.
  Board board;
  ::chmod(board.path().c_str(), 0755);
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  board.write("old.ans", "an older and longer display file than the new one will be");
  for (const char* name : {"tavok.pla", "old.ans"})
    own(board.at(name), Identity{0, board_user.gid}, 0664);
  Finished written = run_as(&other_member, board, "8 old.ans");
  EXPECT_EQ(written.status, 0) << written.errors;
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
  EXPECT_EQ(board.read("old.ans"), expected_display(padded("first")));
  EXPECT_EQ(status_of(board.at("tavok.pla")).st_uid, 0u);  // the same file, written over

  Finished refused = run_as(&other_member, board, "8 new.ans");
  EXPECT_EQ(refused.status, 75);
  EXPECT_EQ(refused.errors,
            diagnostic(board.at("new.ans"), "Path/File access error",
                       "permission denied: this user may not make files in " + board.path() +
                           "; give the board's user write access to it"));
  EXPECT_EQ(board.read("tavok.pla"), " 3 \r\n");
}

TEST(SharedHost, AFifoInPlaceOfAnyFileFailsAtOnceButADisplayBeingReadIsWritten) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  // Without a reader every FIFO fails at once; with one, a data file's still does, and the
  // display goes to the reader as to a device, unless the FIFO is another user's (whose
  // reader could hold the run for ever by never reading a pipe it has filled).
  struct Case {
    const char* name;
    bool read;
    int status;
    const Identity* owner = nullptr;  // none: the runner
  } cases[] = {{"tavok.txt", false, 75},
               {"tavok.pla", false, 75},
               {"show.ans", false, 75},
               {"tavok.txt", true, 75},
               {"tavok.pla", true, 75},
               {"show.ans", true, 0},
               {"show.ans", true, 75, &other_member}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.read ? ", read" : "") + (c.owner ? ", another's" : ""));
    if (c.owner != nullptr && ::geteuid() != 0) continue;  // another's FIFO needs root to make
    Board board;
    board.write("tavok.txt", good_list);
    board.write("tavok.pla", " 1 \r\n");
    std::filesystem::remove(board.at(c.name));
    ASSERT_EQ(::mkfifo(board.at(c.name).c_str(), 0666), 0);
    if (c.owner != nullptr) own(board.at(c.name), *c.owner, 0666);
    int reader = c.read ? ::open(board.at(c.name).c_str(), O_RDONLY | O_NONBLOCK) : -1;
    auto start = std::chrono::steady_clock::now();
    Finished finished = run_as(nullptr, board, "8 show.ans", 5);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(finished.status, c.status) << "signal " << finished.signal;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_TRUE(S_ISFIFO(status_of(board.at(c.name)).st_mode));
    if (reader >= 0) {
      char bytes[1024];
      ssize_t got = ::read(reader, bytes, sizeof bytes);
      std::string shown = got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : "";
      EXPECT_EQ(shown, c.status == 0 ? expected_display(padded("first")) : "");
      ::close(reader);
    }
  }
}

TEST(SharedHost, ADisplayFifoWhosePipeIsFullIsWaitedFor) {
  SKIP_FOR_WINDOWS_BUILD("the Windows host has no FIFOs, and wine replaces one like a file");
  // A reader that is slow to empty its pipe holds the display until it reads: the run waits
  // as a write to a device waits, and the whole display follows what filled the pipe.
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  ASSERT_EQ(::mkfifo(board.at("show.ans").c_str(), 0600), 0);
  int reader = ::open(board.at("show.ans").c_str(), O_RDONLY | O_NONBLOCK);
  int filler = ::open(board.at("show.ans").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GE(filler, 0);
  ASSERT_GT(::fcntl(filler, F_SETPIPE_SZ, 4096), 0);
  std::string filled;
  for (char byte = 'a'; ::write(filler, &byte, 1) == 1; byte = byte == 'z' ? 'a' : byte + 1)
    filled += byte;
  // The filler stays open until the run has ended, so that the reader meets the end of the
  // pipe only after the run's bytes.
  std::string shown;
  std::thread slow_reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::fcntl(reader, F_SETFL, 0);  // from now on each read waits for bytes
    char bytes[1024];
    for (ssize_t got; (got = ::read(reader, bytes, sizeof bytes)) > 0;)
      shown.append(bytes, static_cast<std::size_t>(got));
  });
  Finished finished = run_as(nullptr, board, "8 show.ans", 5);
  ::close(filler);
  slow_reader.join();
  ::close(reader);
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_TRUE(shown.starts_with(filled)) << shown.size() << " bytes read";
  EXPECT_EQ(shown.substr(std::min(filled.size(), shown.size())), expected_display(padded("first")));
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
}

TEST(SharedHost, ALinkedPositionFileIsNeverEmptiedByAFullDisk) {
  SKIP_FOR_WINDOWS_BUILD("wine follows a POSIX link unseen, and strace sees wine's calls");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* name;
    bool symbolic;
  } cases[] = {{"hard link", false}, {"symbolic link", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.make_directory("data");
    board.write("tavok.txt", good_list);
    board.write("data/position", " 1 \r\n");
    int linked = c.symbolic
                     ? ::symlink("data/position", board.at("tavok.pla").c_str())
                     : ::link(board.at("data/position").c_str(), board.at("tavok.pla").c_str());
    ASSERT_EQ(linked, 0);
    // The first write of the run is the new position.
    Finished finished = run_with_injection(board, "write:error=ENOSPC:when=1");
    EXPECT_EQ(finished.status, 61) << finished.output;
    EXPECT_EQ(board.read("data/position"), " 1 \r\n");
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    EXPECT_EQ(board.names(), (std::vector<std::string>{"data", "tavok.pla", "tavok.txt"}));
  }
}

TEST(SharedHost, ASignalDuringTheSaveLeavesNoNewFileBehind) {
  SKIP_FOR_WINDOWS_BUILD("POSIX signals and strace reach wine, not the program");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // The position file's new file is flushed and renamed first, then the display file's.
  struct Case {
    std::string injection;
    std::string position;   // the position file afterwards
    bool signalled = true;  // the signal ends the run, at once or after the save
  };
  std::vector<Case> cases = {
      {"fsync:signal=SIGTERM:when=1", " 2 \r\n"},
      {"renameat:signal=SIGHUP:when=1", " 2 \r\n"},
      {"renameat:signal=SIGTERM:when=2", " 2 \r\n"},
      {"fchmod:signal=SIGQUIT:when=1", " 2 \r\n"},  // the new file's mode, with signals held
      {"write:signal=SIGUSR1:when=2", " 2 \r\n"},
      {"openat:signal=SIGALRM:when=4", " 1 \r\n"},
  };
  // Every signal that ends a run waits while the position file is saved.
  for (const char* name :
       {"SIGHUP", "SIGQUIT", "SIGTERM", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF",
        "SIGXCPU", "SIGXFSZ", "SIGIO", "SIGSYS", "SIGTRAP", "SIGABRT", "SIGPWR", "SIGSTKFLT"})
    cases.push_back({std::string("fsync:signal=") + name + ":when=1", " 2 \r\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.injection);
    Board board;
    set_up_board(board);
    Finished finished = run_with_injection(board, c.injection);
    EXPECT_EQ(board.read("tavok.pla"), c.position);
    EXPECT_EQ(finished.signal != 0, c.signalled) << "status " << finished.status;
    EXPECT_EQ(leftovers(board), std::vector<std::string>{}) << "status " << finished.status;
  }
}

TEST(SharedHost, NewFilesThatKilledRunsLeftAreSweptAway) {
  SKIP_FOR_WINDOWS_BUILD(
      "a process number under wine is not the host's (the Windows unit tests sweep)");
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // Several killed runs, so that the directory lists one before the files that stay.
  std::vector<std::string> killed;
  for (int serial = 10; serial < 18; ++serial)
    killed.push_back(".tavok-" + std::to_string(gone) + "-" + std::to_string(serial) + "@" + host +
                     ".tmp");
  // A file moved aside by a Windows build is no copy that this host keeps: it goes too.
  killed.push_back(".tavok-" + std::to_string(gone) + "-1-old@" + host + ".tmp");
  std::string fresh = ".tavok-" + std::to_string(gone) + "-2@" + host + ".tmp";
  std::string other_host = ".tavok-" + std::to_string(gone) + "-3@elsewhere.example.tmp";
  std::string running = ".tavok-" + std::to_string(::getpid()) + "-4@" + host + ".tmp";
  std::vector<std::string> old_files = killed;
  old_files.insert(old_files.end(), {other_host, running});
  Board board;
  set_up_board(board);
  auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const std::string& name : old_files) {
    board.write(name, " 9");
    std::filesystem::last_write_time(board.at(name), old);
  }
  board.write(fresh, " 9");

  Finished finished = run_tavok({"8 show.ans"}, board.path());
  EXPECT_EQ(finished.status, 0);
  std::vector<std::string> expected = {fresh, running, other_host};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(leftovers(board), expected);
}

TEST(SharedHost, ClosedStandardStreamsNeverBecomeAFileOfTheRun) {
  SKIP_FOR_WINDOWS_BUILD("wine opens its own streams before the program runs");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // The position file has another link, so it is written in place; with standard output
  // closed it would take the number 1, and the report of the failed write would land in it.
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  ASSERT_EQ(::link(board.at("tavok.pla").c_str(), board.at("backup").c_str()), 0);
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(board.path().c_str()) != 0) ::_exit(126);
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    std::string strace = strace_path();
    ::execl(strace.c_str(), strace.c_str(), "-qq", "-o", "/dev/null", "-E",
            "ASAN_OPTIONS=detect_leaks=0", "-e", "inject=write:error=ENOSPC:when=1", TAVOK_BINARY,
            "8", "show.ans", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  EXPECT_EQ(wait_for_child(child, 20), 61);
  EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
  EXPECT_EQ(board.read("backup"), " 1 \r\n");
}

TEST(SharedHost, ATerminalNamedAsTheDisplayGetsTheBytesUnaltered) {
  SKIP_FOR_WINDOWS_BUILD("a POSIX terminal device is no file name on the Windows host");
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios before {};
  ::tcgetattr(slave, &before);
  ASSERT_NE(before.c_oflag & OPOST, 0u);
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  Finished finished = run_tavok({"8 " + std::string(::ttyname(slave))}, board.path());
  EXPECT_EQ(finished.status, 0) << finished.output;
  std::string shown;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  for (int attempt = 0; attempt < 50 && shown.size() < 260; ++attempt) {
    char buffer[512];
    ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count > 0)
      shown.append(buffer, static_cast<std::size_t>(count));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(shown, expected_display(padded("first")));
  struct termios after {};
  ::tcgetattr(slave, &after);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  ::close(slave);
  ::close(master);
}

TEST(SharedHost, ACaseBlindFileSystemKeepsTheSpellingsItStores) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::access("/usr/bin/fusefat", X_OK) != 0 ||
      ::access("/sbin/mkfs.fat", X_OK) != 0) {
    GTEST_SKIP() << "needs FUSE, fusefat and mkfs.fat (Debian fusefat, dosfstools)";
  }
  Board board;
  board.make_directory("mnt");
  {
    std::ofstream image(board.at("fat.img"), std::ios::binary);
    image.seekp(4 * 1024 * 1024 - 1);
    image.put('\0');
  }
  ASSERT_EQ(run_program("/sbin/mkfs.fat", {board.at("fat.img")}, board.path()).status, 0);
  // fusefat stays behind as the file system's server: its output must not hold the test's pipe.
  Finished mounted = run_program(
      "/bin/sh", {"-c", "exec /usr/bin/fusefat -o rw+ fat.img mnt >/dev/null 2>&1"}, board.path());
  if (mounted.status != 0) GTEST_SKIP() << "fusefat could not mount: " << mounted.errors;
  std::string fat = board.at("mnt");
  std::ofstream(fat + "/tavok.txt", std::ios::binary) << good_list;
  std::ofstream(fat + "/Tavok.Pla", std::ios::binary) << " 1 \r\n";
  std::ofstream(fat + "/show.ans", std::ios::binary) << "old";
  for (int run = 0; run < 3; ++run) {
    Finished finished = run_program(TAVOK_BINARY, {"8 SHOW.ANS"}, fat);
    EXPECT_EQ(finished.status, 0) << finished.output;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fat))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Tavok.Pla", "show.ans", "tavok.txt"}));
  EXPECT_EQ(read_file(fat + "/Tavok.Pla"), " 1 \r\n");  // 1, 2, credit: back at 1
  run_program("/bin/fusermount", {"-u", fat}, board.path());
}

TEST(SharedHost, ADirectoryOnTheWayIsFollowedOnlyAsATrustedLink) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  const Identity root{0, 0};
  struct Case {
    const char* name;
    bool planted_directory;  // a directory of the member's own, holding the member's link
    Identity link_owner;     // else misc is a link to a directory elsewhere, of this owner
    const Identity* runner;  // none: root
    int status;
    const char* refused_at;    // the name the stderr line gives, under the board
    bool search_only = false;  // the directory elsewhere is root's, and may only be searched
  } cases[] = {
      {"a member's directory holding a member's link", true, other_member, nullptr, 75,
       "misc/show.ans"},
      {"a member's link in place of the directory", false, other_member, nullptr, 75, "misc"},
      {"the board user's link, root acting as that user", false, board_user, nullptr, 0, ""},
      {"root's link, a member running", false, root, &other_member, 0, ""},
      {"the runner's link to a directory it may only search", false, board_user, &board_user, 0, "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    Board elsewhere;
    set_up_group_board(board, board_user.uid);
    share(elsewhere, board_user.uid);
    elsewhere.write("secret", "root's own\r\n");
    ::chmod(elsewhere.at("secret").c_str(), 0600);
    if (c.search_only) {
      elsewhere.write("show.ans", "old");  // written in place: the directory takes no new file
      ::chmod(elsewhere.at("show.ans").c_str(), 0666);
      ASSERT_EQ(::chown(elsewhere.path().c_str(), 0, 0), 0);
      ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0711), 0);
    }
    if (c.planted_directory) {
      // mv misc misc.old && mkdir misc && ln -s SECRET misc/show.ans, as the member
      board.make_directory("misc");
      own(board.at("misc"), other_member, 0775);
      ASSERT_EQ(::symlink(elsewhere.at("secret").c_str(), board.at("misc/show.ans").c_str()), 0);
      own(board.at("misc/show.ans"), other_member, 0);
    } else {
      ASSERT_EQ(::symlink(elsewhere.path().c_str(), board.at("misc").c_str()), 0);
      own(board.at("misc"), c.link_owner, 0);
    }

    Finished finished = run_as(c.runner, board, "8 misc/show.ans");
    EXPECT_EQ(finished.status, c.status) << finished.errors;
    EXPECT_EQ(read_file(elsewhere.at("secret")), "root's own\r\n");
    if (c.status == 0) {
      EXPECT_EQ(finished.errors, "");
      EXPECT_EQ(elsewhere.read("show.ans"), expected_display(padded("first")));
      EXPECT_EQ(elsewhere.names(), (std::vector<std::string>{"secret", "show.ans"}));
    } else {
      EXPECT_EQ(finished.errors,
                "tavok: " + board.at(c.refused_at) +
                    ": Path/File access error: a symbolic link that belongs to another user is "
                    "not followed (only links of this user or of root are); put the file or "
                    "directory itself in its place, or let the board's user own the link "
                    "(chown -h)\n");
      EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"secret"});
    }
    EXPECT_TRUE(
        S_ISLNK(status_of(board.at(c.planted_directory ? "misc/show.ans" : "misc")).st_mode));
  }
}

TEST(SharedHost, RootActsAsTheOwnerOfTheBoardDirectory) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  struct Case {
    unsigned board_owner;
    unsigned made_by;  // the owner of the display file the run makes
  } cases[] = {{board_user.uid, board_user.uid}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("a board of " + std::to_string(c.board_owner));
    Board board;
    set_up_group_board(board, c.board_owner);
    Finished finished = run_as(nullptr, board);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(status_of(board.at("show.ans")).st_uid, c.made_by);
    EXPECT_EQ(status_of(board.at("tavok.pla")).st_uid, board_user.uid);
  }
  // Acting as the board's user, the run may not read what that user may not.
  Board board;
  share(board, board_user.uid);
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  ::chmod(board.at("tavok.pla").c_str(), 0600);  // root's alone
  Finished refused = run_as(nullptr, board);
  EXPECT_EQ(refused.status, 75);
  EXPECT_EQ(refused.errors,
            "tavok: " + board.at("tavok.pla") +
                ": Path/File access error: permission denied: this user may not use it\n");
}

TEST(SharedHost, RootTakesOnTheGroupsThatListTheBoardsUser) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // The board's user reads the list only as a member of a group that names it in the host's
  // group file. The run sees its own account files, bound over the host's in a mount
  // namespace of its own, so that the host's stay as they are.
  if (!std::filesystem::exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare is not installed";
  Board accounts;
  accounts.write("passwd",
                 "root:x:0:0::/root:/bin/sh\nboarduser:x:" + std::to_string(board_user.uid) + ":" +
                     std::to_string(board_user.gid) + "::/:/bin/sh\n");
  accounts.write("group", "root:x:0:\nlistreaders:x:20099:someone,boarduser\n");
  Board board;
  set_up_group_board(board, board_user.uid);
  ASSERT_EQ(::chown(board.at("tavok.txt").c_str(), 0, 20099), 0);
  ASSERT_EQ(::chmod(board.at("tavok.txt").c_str(), 0640), 0);
  Finished finished =
      run_program("/usr/bin/unshare",
                  {"--mount", "--propagation", "private", "sh", "-c",
                   "mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/group || exit 125\n"
                   "exec \"$3\" \"$4\"",
                   "sh", accounts.at("passwd"), accounts.at("group"), TAVOK_BINARY, "8 show.ans"},
                  board.path());
  if (finished.status == 125 || finished.errors.starts_with("unshare:")) {
    GTEST_SKIP() << "this host gives no mount namespace of its own: " << finished.errors;
  }
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
  EXPECT_EQ(status_of(board.at("show.ans")).st_uid, board_user.uid);
}

TEST(SharedHost, ARootRunThatCannotBecomeTheBoardsUserDoesNothing) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // Groups, group and user refused in turn, and root taken back after all.
  for (const char* injection : {"setgroups:error=EPERM", "setgid:error=EPERM", "setuid:error=EPERM",
                                "setuid:retval=0:when=2"}) {
    SCOPED_TRACE(injection);
    Board board;
    share(board, board_user.uid);
    board.write("tavok.txt", good_list);
    board.write("tavok.pla", " 1 \r\n");
    Finished finished = run_with_injection(board, injection);
    EXPECT_EQ(finished.status, 70);
    EXPECT_TRUE(std::regex_match(finished.output, report_pattern("Permission denied")));
    EXPECT_EQ(finished.errors,
              "tavok: the current directory: Permission denied: a run of root takes on the "
              "identity of the board directory's owner, and the host refused it; run tavok as "
              "that user\n");
    EXPECT_EQ(board.read("tavok.pla"), " 1 \r\n");
    EXPECT_EQ(board.names(), (std::vector<std::string>{"tavok.pla", "tavok.txt"}));
  }
}

TEST(SharedHost, ALinkSwappedDuringTheRunsNeverLeadsOutOfTheBoard) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // A board of root's, group-writable: root runs as root. Its position file is root's link
  // into a directory of root's; a member swaps a link of its own with that link, and another
  // with the directory, as fast as it can while root runs.
  Board board;
  Board elsewhere;
  share(board, 0);
  board.write("tavok.txt", good_list);
  board.make_directory("data");
  board.write("data/position", " 1 \r\n");
  ASSERT_EQ(::symlink("data/position", board.at("tavok.pla").c_str()), 0);
  elsewhere.write("position", "root's own\r\n");
  ::chmod(elsewhere.at("position").c_str(), 0600);
  ::chmod(elsewhere.path().c_str(), 0755);
  ASSERT_EQ(::symlink(elsewhere.at("position").c_str(), board.at("swap.pla").c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), board.at("swap.dir").c_str()), 0);
  own(board.at("swap.pla"), other_member, 0);
  own(board.at("swap.dir"), other_member, 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  pid_t racer = ::fork();
  if (racer == 0) {
    if (::setgid(other_member.gid) != 0 || ::setuid(other_member.uid) != 0) ::_exit(126);
    int swaps = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      const char* pair[2][2] = {{"swap.pla", "tavok.pla"}, {"swap.dir", "data"}};
      const char* const* names = pair[swaps++ % 2];
      ::renameat2(AT_FDCWD, (board.path() + "/" + names[0]).c_str(), AT_FDCWD,
                  (board.path() + "/" + names[1]).c_str(), RENAME_EXCHANGE);
    }
    ::_exit(swaps > 0 ? 0 : 1);
  }
  std::map<int, int> statuses;
  while (std::chrono::steady_clock::now() < deadline)
    ++statuses[run_as(nullptr, board, "8 show.ans", 5).status];
  int raced = 0;
  ::waitpid(racer, &raced, 0);
  EXPECT_TRUE(WIFEXITED(raced) && WEXITSTATUS(raced) == 0) << raced;

  std::string summary;
  for (const auto& [status, count] : statuses)
    summary += " status " + std::to_string(status) + ": " + std::to_string(count) + ";";
  std::printf("runs while links were swapped:%s\n", summary.c_str());
  for (const auto& [status, count] : statuses)
    // 70: a host that reads a link by name saw it change while it read it.
    EXPECT_TRUE(status == 0 || status == 75 || status == 76 || status == 53 || status == 70)
        << summary;
  EXPECT_EQ(read_file(elsewhere.at("position")), "root's own\r\n");
  EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"position"});
}

TEST(SharedHost, LinkLoopsAndLongChainsAreNamedAsSuch) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    const char* cause;
  } cases[] = {
      {"a link to itself",
       {{"loop.ans", "loop.ans"}},
       "its symbolic links lead round in a loop; point the link at the file itself"},
      {"two links in a ring",
       {{"loop.ans", "ring.ans"}, {"ring.ans", "loop.ans"}},
       "its symbolic links lead round in a loop; point the link at the file itself"},
      {"a chain of 41", {}, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.write("tavok.txt", good_list);
    board.write("tavok.pla", " 1 \r\n");
    std::string refused = board.at("loop.ans");
    if (c.cause == nullptr) {
      for (int i = 0; i <= 40; ++i) {
        std::string from = i == 0 ? "loop.ans" : "c" + std::to_string(i);
        c.links.push_back({from, "c" + std::to_string(i + 1)});
      }
      board.write("c41", "");
      refused = board.at("c40");
      c.cause =
          "more symbolic links lead to it than the host follows; point the first link at the "
          "file itself";
    }
    for (const auto& [from, to] : c.links)
      ASSERT_EQ(::symlink(to.c_str(), board.at(from).c_str()), 0);
    Finished finished = run_as(nullptr, board, "8 loop.ans");
    EXPECT_EQ(finished.status, 75);
    EXPECT_EQ(finished.errors, "tavok: " + refused + ": Path/File access error: " + c.cause + "\n");
  }
}

TEST(SharedHost, TheStandardOutputNamedAsTheDisplayIsWrittenWhereItLeads) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  const std::string display = expected_display(padded("first"));
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    Board board;
    board.write("tavok.txt", good_list);
    // A pipe that the test reads, then a file the shell opened.
    board.write("tavok.pla", " 1 \r\n");
    Finished piped = run_as(nullptr, board, "8 " + std::string(name));
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_EQ(piped.output, display);
    EXPECT_EQ(piped.errors, "");
    board.write("tavok.pla", " 1 \r\n");
    Finished redirected = run_program(
        "/bin/sh", {"-c", "exec \"$0\" \"8 $1\" > out.ans", TAVOK_BINARY, name}, board.path());
    EXPECT_EQ(redirected.status, 0) << redirected.errors;
    EXPECT_EQ(board.read("out.ans"), display);
    EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
    if (::geteuid() != 0) continue;
    // Root's pipe, where a root run acts as the board's user, who may not open it anew.
    share(board, board_user.uid);
    for (const char* file : {"tavok.txt", "tavok.pla"})
      own(board.at(file), board_user, 0664);
    board.write("tavok.pla", " 1 \r\n");
    Finished as_board_user = run_as(nullptr, board, "8 " + std::string(name));
    EXPECT_EQ(as_board_user.status, 0) << as_board_user.errors;
    EXPECT_EQ(as_board_user.output, display);
  }
}

TEST(SharedHost, ASparseListIsPassedOverItsHolesAtOnce) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  // A member's `truncate -s 1T tavok.txt`, and holes inside a line and between lines: each list
  // gives what the same bytes give with every hole a run of real zero bytes.
  struct Piece {
    off_t at;
    std::string bytes;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    off_t length;  // the whole file, holes included
  } cases[] = {
      {"a terabyte after the list", {{0, "first\r\nsecond\r\n"}}, off_t{1} << 40},
      {"a hole inside a line", {{0, "fir"}, {off_t{1} << 30, "st\r\nsecond\r\nEnd\r\n"}}, 0},
      {"a hole between lines", {{0, "first\r\n"}, {off_t{1} << 30, "second\r\nEnd\r\n"}}, 0},
  };
  const std::string zeros(70000, '\0');  // more than a block of the file layer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board sparse;
    Board dense;
    std::string dense_list;
    {
      int list = ::open(sparse.at("tavok.txt").c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(list, 0);
      for (const Piece& piece : c.pieces) {
        ASSERT_EQ(::pwrite(list, piece.bytes.data(), piece.bytes.size(), piece.at),
                  static_cast<ssize_t>(piece.bytes.size()));
        dense_list += (piece.at > 0 ? zeros : "") + piece.bytes;
      }
      if (c.length > 0) {
        ASSERT_EQ(::ftruncate(list, c.length), 0);
        dense_list += zeros;
      }
      ::close(list);
    }
    dense.write("tavok.txt", dense_list);
    for (const Board* board : {&sparse, &dense})
      board->write("tavok.pla", " 1 \r\n");
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE("run " + std::to_string(run + 1));
      auto start = std::chrono::steady_clock::now();
      Finished from_sparse = run_as(nullptr, sparse, "8 show.ans", 10);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      Finished from_dense = run_as(nullptr, dense, "8 show.ans", 10);
      EXPECT_EQ(from_sparse.status, from_dense.status);
      EXPECT_EQ(from_sparse.output, from_dense.output);
      EXPECT_EQ(sparse.read("show.ans"), dense.read("show.ans"));
      EXPECT_EQ(sparse.read("tavok.pla"), dense.read("tavok.pla"));
    }
    // The companion that checks a list passes over its holes too (it finds the same faults,
    // a hole counted as fewer zero bytes than it holds).
    auto start = std::chrono::steady_clock::now();
    Finished checked_sparse = run_program(TAVOK_LIST_BINARY, {"check"}, sparse.path(), "", 10);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    Finished checked_dense = run_program(TAVOK_LIST_BINARY, {"check"}, dense.path(), "", 10);
    EXPECT_EQ(checked_sparse.status, checked_dense.status);
    EXPECT_NE(checked_sparse.output.find("a NUL byte"), std::string::npos) << checked_sparse.output;
  }
}

TEST(SharedHost, ANewFileIsItsOwnersAloneUntilItHasItsFinalModes) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // Under umask 0 a new file made with the ordinary mode could be opened by anyone before its
  // owner and mode were set, and written through after the rename. Each new file of the run
  // is made 0600 and has its mode set before its first byte.
  Board board;
  set_up_board(board);
  board.write("show.ans", "old");
  ::chmod(board.at("tavok.pla").c_str(), 0664);
  Finished traced = run_program("/bin/sh",
                                {"-c",
                                 "umask 0; exec \"$0\" -qq -o trace -E ASAN_OPTIONS=detect_leaks=0 "
                                 "-e trace=openat,fchmod,write \"$1\" '8 show.ans'",
                                 strace_path(), TAVOK_BINARY},
                                board.path());
  ASSERT_EQ(traced.status, 0) << traced.errors;
  std::istringstream trace(board.read("trace").value_or(""));
  static const std::regex created(
      R"(openat\(.*"\.tavok-[^"]*", [^)]*O_CREAT[^)]*, (0[0-7]+)\) = (\d+))");
  std::map<std::string, bool> moded;  // descriptor of a new file: its mode was set
  int made = 0;
  for (std::string line; std::getline(trace, line);) {
    std::smatch match;
    if (std::regex_search(line, match, created)) {
      ++made;
      EXPECT_EQ(match[1].str(), "0600") << line;
      moded[match[2].str()] = false;
      continue;
    }
    for (auto& [descriptor, set] : moded) {
      if (line.rfind("fchmod(" + descriptor + ",", 0) == 0) set = true;
      if (line.rfind("write(" + descriptor + ",", 0) == 0) {
        EXPECT_TRUE(set) << line;
      }
    }
  }
  EXPECT_EQ(made, 2);  // the position file's and the display file's
  EXPECT_EQ(status_of(board.at("tavok.pla")).st_mode & 07777, 0664u);
  EXPECT_EQ(status_of(board.at("show.ans")).st_mode & 07777, 0644u);
}

TEST(SharedHost, ADirectoryThatMayOnlyBeSearchedIsNamedWhereItMustBeListed) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // The files are found by their own spellings without a listing; a name spelled otherwise
  // needs the listing, which this user may not read.
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  board.write("show.ans", "old");
  for (const char* name : {"tavok.txt", "tavok.pla", "show.ans"})
    ::chmod(board.at(name).c_str(), 0666);
  ::chmod(board.path().c_str(), 0711);
  Finished found = run_as(&other_member, board, "8 show.ans");
  EXPECT_EQ(found.status, 0) << found.errors;
  EXPECT_EQ(board.read("show.ans"), expected_display(padded("first")));
  Finished listed = run_as(&other_member, board, "8 Other.ans");
  EXPECT_EQ(listed.status, 75);
  EXPECT_EQ(listed.errors,
            "tavok: " + board.path() +
                ": Path/File access error: permission denied: this user may not look into a "
                "directory on its path\n");
}
