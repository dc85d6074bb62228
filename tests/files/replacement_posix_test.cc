// Putting new bytes in a file's place by a host path, the way every program replaces a file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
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

// The signals this process blocks, one bit each (bit 0 for signal 1).
std::uint64_t blocked_signals() {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  std::uint64_t bits = 0;
  for (int number = 1; number <= 64 && number < NSIG; ++number)
    if (sigismember(&mask, number) == 1) bits |= std::uint64_t{1} << (number - 1);
  return bits;
}

// A directory's default access list as the host stores it: a version, then a tag, permissions
// and id for each entry in the order of their tags.
std::string default_access_list(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& rows) {
  std::string list(4, '\0');
  std::uint32_t version = 2;
  std::memcpy(list.data(), &version, 4);
  for (auto [tag, permissions] : rows) {
    char entry[8];
    std::uint32_t id = 0xFFFFFFFF;  // no id: the owner, group, mask and other entries
    std::memcpy(entry, &tag, 2);
    std::memcpy(entry + 2, &permissions, 2);
    std::memcpy(entry + 4, &id, 4);
    list.append(entry, 8);
  }
  return list;
}

}  // namespace

TEST(Replacement, NewBytesTakeTheFilesPlaceWithItsModeAndNothingBeside) {
  Board board;
  board.write("pic.png", "old picture bytes");
  ::chmod(board.at("pic.png").c_str(), 0640);
  const std::uint64_t blocked = blocked_signals();
  for (bool durable : {true, false}) {
    const std::string bytes(100000, durable ? 'd' : 'r');  // more than one block
    replace_file_with(board.at("pic.png"), bytes, durable);
    EXPECT_EQ(board.read("pic.png"), bytes);
    EXPECT_EQ(blocked_signals(), blocked);  // the signals held on the way are let go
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
  // Shorter than the old bytes, none (the cut alone), whole blocks (nothing left to write at
  // the end), longer: each over the old file where it lies, the signals held let go after.
  const std::string cases[] = {"new", "", std::string(2 * write_block_size, 'b'),
                               std::string(3 * write_block_size + 7, 'l')};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    Board board;
    board.write("pic.png", "a longer old picture");
    ::chown(board.at("pic.png").c_str(), 20001, 20010);
    ::chmod(board.at("pic.png").c_str(), 0644);
    struct stat before {};
    ASSERT_EQ(::stat(board.at("pic.png").c_str(), &before), 0);
    ::chmod(board.path().c_str(), 0555);
    const std::string path = board.at("pic.png");
    int status = in_child_as_user([&] {
      const std::uint64_t blocked = blocked_signals();
      try {
        replace_file_with(path, bytes, true);
      } catch (const Failure& failure) {
        return failure.number;
      }
      return blocked_signals() == blocked ? 0 : 1;
    });
    ::chmod(board.path().c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(board.read("pic.png"), bytes);
    struct stat after {};
    ASSERT_EQ(::stat(board.at("pic.png").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written where it lies
    EXPECT_EQ(board.names(), std::vector<std::string>{"pic.png"});
  }
}

TEST(Replacement, ANewFileTakesTheModeItsDirectorysDefaultAccessListGives) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> list;
    mode_t mode;
  } cases[] = {
      // Group r widened by the mask to rw: 0664, which no usual umask gives.
      {"owner, group, mask and other", {{0x01, 6}, {0x04, 4}, {0x10, 6}, {0x20, 4}}, 0664},
      {"no one", {{0x01, 0}, {0x04, 0}, {0x20, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    std::string list = default_access_list(c.list);
    if (::setxattr(board.path().c_str(), "system.posix_acl_default", list.data(), list.size(), 0) !=
        0) {
      GTEST_SKIP() << "this file system keeps no default access list: " << std::strerror(errno);
    }
    replace_file_with(board.at("new.png"), "made", true);
    struct stat made {};
    ASSERT_EQ(::stat(board.at("new.png").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, c.mode);
  }
}
