/*
 * Sets owners and modes on board files, then runs the tavok binary on them under a chosen
 * identity. A test prepares the board before it calls run_as, and can then inspect owners, modes
 * and access lists. A failed assertion in a helper returns from that helper only, so its caller
 * carries on.
 */
#include "robustness/shared_host.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

const Identity board_user{20001, 20010};
const Identity other_member{20002, 20010};
const Identity stranger{20003, 20030};

const std::string good_list = "first\r\nsecond\r\nEnd\r\n";

// A directory on the build's path may shut the other users out; a copy under /tmp does not.
const std::string& program_for_others() {
  static const std::string program = [] {
    if (run_program_as(board_user, TAVOK_BINARY, {"--version"}, "/", 10).status == 0) {
      return std::string(TAVOK_BINARY);
    }
    // Static and built before the remover, so it is destroyed after it and the path is still valid
    // in that destructor.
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
    // Set explicitly, since the umask may have taken bits from the new directory.
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    std::filesystem::copy_file(TAVOK_BINARY, copy / "tavok",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy / "tavok", std::filesystem::perms(0755));
    return (copy / "tavok").string();
  }();
  return program;
}

void share(const Board& board, unsigned owner) {
  ASSERT_EQ(::chown(board.path().c_str(), owner, board_user.gid), 0);
  ASSERT_EQ(::chmod(board.path().c_str(), 0775), 0);
}

void own(const std::string& path, const Identity& identity, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), identity.uid, identity.gid), 0);
  // chmod follows a symbolic link, so callers pass 0 for a link to leave its target's mode alone.
  if (mode != 0) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
}

void set_up_group_board(const Board& board, unsigned owner) {
  share(board, owner);
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  for (const char* name : {"tavok.txt", "tavok.pla"})
    own(board.at(name), board_user, 0664);
}

Finished run_as(const Identity* identity, const Board& board, const std::string& arguments,
                int seconds) {
  // The whole string is one argument: "8 show.ans" is not split at the space.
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
  // A list longer than 1024 bytes makes getxattr fail with -1, which also gives an empty string.
  return size > 0 ? std::string(bytes, static_cast<std::size_t>(size)) : "";
}
