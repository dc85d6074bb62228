// The POSIX host's part of a companion's change to a board: the hold on the board's directory
// that keeps two changes from crossing, and a file's move to a name that no file has.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/platform.h"
#include "platform/posix_host.h"
#include "platform/posix_walk.h"

namespace platform {

Result<Handle> hold_directory(const std::string& path, double seconds) {
  int descriptor = posix::retrying(
      [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); });
  if (descriptor < 0) return {-1, refusal_of_host_error(errno)};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return {descriptor, Refusal::none};
    int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) {
      // A file system that keeps no holds (ENOLCK, EOPNOTSUPP): the change goes on without.
      ::close(descriptor);
      return {-1, Refusal::none};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(descriptor);
      return {-1, Refusal::sharing_conflict};
    }
    posix::sleep_milliseconds(20);
  }
}

void release_directory(Handle hold) {
  if (hold >= 0) ::close(static_cast<int>(hold));
}

Result<bool> move_to_new_name(const std::string& source, const std::string& target) {
  posix::Walk walk;
  // Plain variables, not a structured binding: the lambdas below take them, which clang 14
  // (the fuzz build's compiler) refuses for a binding.
  std::pair<std::string, std::string> source_parts = posix::split_path(source);
  std::pair<std::string, std::string> target_parts = posix::split_path(target);
  const std::string& source_name = source_parts.second;
  const std::string& target_name = target_parts.second;
  Result<posix::Directory*> from = posix::directory_at(source_parts.first, walk);
  if (from.refusal != Refusal::none) return {false, from.refusal};
  Result<posix::Directory*> to = posix::directory_at(target_parts.first, walk);
  if (to.refusal != Refusal::none) return {false, to.refusal};
  int from_descriptor = from.value->descriptor;
  int to_descriptor = to.value->descriptor;
  int status = posix::retrying([&] {
    return ::linkat(from_descriptor, source_name.c_str(), to_descriptor, target_name.c_str(), 0);
  });
  int error = status == 0 ? 0 : errno;
  if (error == EEXIST) return {false, Refusal::none};
  if (error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS) {
    // A file system without hard links: a look, then the rename, which the caller's hold on
    // the directory keeps the other companions from crossing.
    struct stat status_there {};
    if (::fstatat(to_descriptor, target_name.c_str(), &status_there, AT_SYMLINK_NOFOLLOW) == 0)
      return {false, Refusal::none};
    if (posix::retrying([&] {
          return ::renameat(from_descriptor, source_name.c_str(), to_descriptor,
                            target_name.c_str());
        }) != 0) {
      return {false, refusal_of_host_error(errno)};
    }
    posix::note_made(target);
    return {true, Refusal::none};
  }
  if (error != 0) return {false, refusal_of_host_error(error)};
  posix::note_made(target);
  posix::retrying([&] { return ::unlinkat(from_descriptor, source_name.c_str(), 0); });
  posix::note_removed(source);
  return {true, Refusal::none};
}

}  // namespace platform
