// Putting new bytes in a file's place by a host path, the way every program replaces a file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "files/replacement.h"
#include "support/board.h"
#include "support/failure_matchers.h"

namespace {

// Runs `body` in a child process as a user who is not root (where the test runs as root) and
// gives its exit status; the body exits 0 for a pass.
template <typename Body>
int in_child_as_user(Body body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(20010) != 0 || ::setuid(20001) != 0)) ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

TEST(Replacement, NewBytesTakeTheFilesPlaceWithItsModeAndNothingBeside) {
  Board board;
  board.write("pic.png", "old picture bytes");
  ::chmod(board.at("pic.png").c_str(), 0640);
  for (bool durable : {true, false}) {
    const std::string bytes(100000, durable ? 'd' : 'r');  // more than one block
    replace_file_with(board.at("pic.png"), bytes, durable);
    EXPECT_EQ(board.read("pic.png"), bytes);
    struct stat after {};
    ASSERT_EQ(::stat(board.at("pic.png").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(board.names(), std::vector<std::string>{"pic.png"});
  }
  replace_file_with(board.at("new.png"), "made", true);  // a file still to be made
  EXPECT_EQ(board.read("new.png"), "made");
}

TEST(Replacement, ADirectoryOrAPipeInThePlaceIsRefusedAndLeftAlone) {
  Board board;
  board.make_directory("dir.png");
  EXPECT_FAILURE(75, replace_file_with(board.at("dir.png"), "x", true));
  ASSERT_EQ(::mkfifo(board.at("fifo.png").c_str(), 0600), 0);
  EXPECT_FAILURE(75, replace_file_with(board.at("fifo.png"), "x", true));
  EXPECT_EQ(board.names(), (std::vector<std::string>{"dir.png", "fifo.png"}));
  EXPECT_FAILURE(76, replace_file_with(board.at("missing/a.png"), "x", true));
}

TEST(Replacement, ADirectoryThatTakesNoNewFileHasTheFileWrittenOverWhereItLies) {
  Board board;
  board.write("pic.png", "a longer old picture");
  ::chown(board.at("pic.png").c_str(), 20001, 20010);
  ::chmod(board.at("pic.png").c_str(), 0644);
  struct stat before {};
  ASSERT_EQ(::stat(board.at("pic.png").c_str(), &before), 0);
  ::chmod(board.path().c_str(), 0555);
  const std::string path = board.at("pic.png");
  int status = in_child_as_user([&] {
    try {
      replace_file_with(path, "new", true);
    } catch (const Failure& failure) {
      return failure.number;
    }
    return 0;
  });
  ::chmod(board.path().c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(board.read("pic.png"), "new");
  struct stat after {};
  ASSERT_EQ(::stat(board.at("pic.png").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written where it lies
  EXPECT_EQ(board.names(), std::vector<std::string>{"pic.png"});
}
