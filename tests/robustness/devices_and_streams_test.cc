// FIFOs, terminals and the run's own standard streams in place of a board's files: a data file
// that is no regular file fails at once, and a display that leads to a reader is written to it
// as to a device.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "robustness/shared_host.h"
#include "support/display_bytes.h"

namespace {

// A FIFO made in place of one of the board's files, of `owner` where one is given. With a
// reader it is opened for reading first, and what the reader got follows the run.
struct FifoRun {
  Finished finished;
  std::string read;  ///< What a reader got from the FIFO.
};

FifoRun run_on_fifo(const char* name, bool read, const Identity* owner) {
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  std::filesystem::remove(board.at(name));
  FifoRun result;
  EXPECT_EQ(::mkfifo(board.at(name).c_str(), 0666), 0);
  if (owner != nullptr) own(board.at(name), *owner, 0666);
  int reader = read ? ::open(board.at(name).c_str(), O_RDONLY | O_NONBLOCK) : -1;
  // The run's time limit bounds the wait: a run that waits on the FIFO is killed and fails.
  result.finished = run_as(nullptr, board, "8 show.ans", 10);
  EXPECT_TRUE(S_ISFIFO(status_of(board.at(name)).st_mode));
  if (reader >= 0) {
    char bytes[1024];
    ssize_t got = ::read(reader, bytes, sizeof bytes);
    if (got > 0) result.read.assign(bytes, static_cast<std::size_t>(got));
    ::close(reader);
  }
  return result;
}

}  // namespace

TEST(DevicesAndStreams, AFifoInPlaceOfAnyFileFailsAtOnceButADisplayBeingReadIsWritten) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  // Without a reader every FIFO fails at once; with one, a data file's still does, and the
  // display goes to the reader as to a device.
  struct Case {
    const char* name;
    bool read;
    int status;
  } cases[] = {{"tavok.txt", false, 75}, {"tavok.pla", false, 75}, {"show.ans", false, 75},
               {"tavok.txt", true, 75},  {"tavok.pla", true, 75},  {"show.ans", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.read ? ", read" : ""));
    FifoRun run = run_on_fifo(c.name, c.read, nullptr);
    EXPECT_EQ(run.finished.status, c.status) << "signal " << run.finished.signal;
    EXPECT_EQ(run.read, c.status == 0 && c.read ? expected_display(padded("first")) : "");
  }
}

TEST(DevicesAndStreams, AnotherUsersDisplayFifoIsRefusedWhileItIsRead) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // Its reader could hold the run for ever by never reading a pipe it has filled.
  FifoRun run = run_on_fifo("show.ans", true, &other_member);
  EXPECT_EQ(run.finished.status, 75) << "signal " << run.finished.signal;
  EXPECT_EQ(run.read, "");
}

TEST(DevicesAndStreams, ADisplayFifoWhosePipeIsFullIsWaitedFor) {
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

TEST(DevicesAndStreams, ATerminalNamedAsTheDisplayGetsTheBytesUnaltered) {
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
  const std::string display = expected_display(padded("first"));
  std::string shown;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown.size() < display.size() && std::chrono::steady_clock::now() < deadline) {
    char buffer[512];
    ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count > 0)
      shown.append(buffer, static_cast<std::size_t>(count));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(shown, display);
  struct termios after {};
  ::tcgetattr(slave, &after);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  ::close(slave);
  ::close(master);
}

TEST(DevicesAndStreams, TheStandardOutputNamedAsTheDisplayIsWrittenWhereItLeads) {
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
  }
}

TEST(DevicesAndStreams, RootsPipeNamedAsTheDisplayIsWrittenByARunAsTheBoardsUser) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // A root run acts as the board's user, who may not open root's pipe anew.
  const std::string display = expected_display(padded("first"));
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    Board board;
    set_up_group_board(board, board_user.uid);
    Finished as_board_user = run_as(nullptr, board, "8 " + std::string(name));
    EXPECT_EQ(as_board_user.status, 0) << as_board_user.errors;
    EXPECT_EQ(as_board_user.output, display);
  }
}

TEST(DevicesAndStreams, ARootRunTakesOnlyItsOwnStreamsForWritingAsTheirDescriptorsSay) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  // Root's pipes, which the board's user may not open anew: the run's own input, open only for
  // reading, and another process's output. That process is the board user's, so the run may
  // follow its links, and the run's own descriptor of the same number is a pipe it may write.
  int held[2];
  ASSERT_EQ(::pipe(held), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    gid_t group = board_user.gid;
    if (::dup2(held[1], STDOUT_FILENO) < 0 || ::setgroups(1, &group) != 0 || ::setgid(group) != 0 ||
        ::setuid(board_user.uid) != 0) {
      ::_exit(125);
    }
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(held[1]);
  ASSERT_GT(holder, 0);
  // Its descriptors are the board user's to look at once it runs the program.
  const std::string holders = "/proc/" + std::to_string(holder);
  for (int i = 0;
       i < 200 && !std::filesystem::read_symlink(holders + "/exe").string().ends_with("sleep"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  struct Case {
    std::string display;
    std::string input;
    std::string refused;  // the path the refusal names
  } cases[] = {{"/dev/stdin", "x", "/proc/self/fd/0"}, {holders + "/fd/1", "", holders + "/fd/1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    Board board;
    set_up_group_board(board, board_user.uid);
    Finished run = run_program(TAVOK_BINARY, {"8 " + c.display}, board.path(), c.input);
    EXPECT_EQ(run.status, 75);
    EXPECT_EQ(run.output.find("first"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "tavok: " + c.refused +
                              ": Path/File access error: permission denied: the board's user "
                              "number 20001, whom this run of root acts as, may not write it; "
                              "give the board's user write access to it\n");
  }
  ::kill(holder, SIGKILL);
  EXPECT_EQ(wait_for_child(holder, 10), -1);
  ::fcntl(held[0], F_SETFL, O_NONBLOCK);
  char byte;
  EXPECT_EQ(::read(held[0], &byte, 1), 0);
  ::close(held[0]);
}

TEST(DevicesAndStreams, TheProcessFileSystemsLinksLeadToTheFilesTheyNameAndAreKept) {
  SKIP_FOR_WINDOWS_BUILD("the process file system is the Linux host's");
  // The position file is a link to a descriptor that the shell opened, which has no name to
  // put another file under: it is written in place. The display's directory is reached
  // through the link to the run's own directory.
  Board board;
  board.write("tavok.txt", good_list);
  board.make_directory("data");
  board.write("data/position", " 1 \r\n");
  ASSERT_EQ(::symlink("/proc/self/fd/3", board.at("tavok.pla").c_str()), 0);
  Finished finished = run_program(
      "/bin/sh", {"-c", "exec \"$0\" '8 /proc/self/cwd/out.ans' 3<>data/position", TAVOK_BINARY},
      board.path());
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_EQ(finished.errors, "");
  EXPECT_EQ(board.read("data/position"), " 2 \r\n");
  EXPECT_EQ(board.read("out.ans"), expected_display(padded("first")));
  EXPECT_TRUE(S_ISLNK(status_of(board.at("tavok.pla")).st_mode));
  EXPECT_EQ(board.names(), (std::vector<std::string>{"data", "out.ans", "tavok.pla", "tavok.txt"}));
}

TEST(DevicesAndStreams, ClosedStandardStreamsNeverBecomeAFileOfTheRun) {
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
