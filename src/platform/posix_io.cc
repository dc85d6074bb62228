// Reading and writing the POSIX host's open files: bytes, lengths, holes, flushes, states.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_host.h"

namespace platform {

using posix::retrying;

Result<std::size_t> read_bytes(Handle handle, char* buffer, std::size_t size) {
  ssize_t count = retrying([&] { return ::read(static_cast<int>(handle), buffer, size); });
  if (count < 0) return {0, refusal_of_host_error(errno)};
  return {static_cast<std::size_t>(count), Refusal::none};
}

Result<std::size_t> write_bytes(Handle handle, const char* bytes, std::size_t size) {
  Result<std::size_t> moved;
  while (moved.value < size) {
    ssize_t count = retrying(
        [&] { return ::write(static_cast<int>(handle), bytes + moved.value, size - moved.value); });
    if (count < 0) {
      moved.refusal = refusal_of_host_error(errno);
      break;
    }
    if (count == 0) break;
    moved.value += static_cast<std::size_t>(count);
  }
  return moved;
}

Refusal cut_to_length(Handle handle, std::uint64_t length) {
  struct stat status {};
  if (retrying([&] { return ::fstat(static_cast<int>(handle), &status); }) != 0) {
    return refusal_of_host_error(errno);
  }
  if (!S_ISREG(status.st_mode)) return Refusal::none;
  return posix::refusal_unless(
      retrying([&] { return ::ftruncate(static_cast<int>(handle), static_cast<off_t>(length)); }));
}

// Read with the host's own calls: the C++ streams would add their start-up to every run.
std::string posix::system_file(const char* path) {
  std::string bytes;
  int descriptor = retrying([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
  if (descriptor < 0) return bytes;
  char block[4096];
  for (ssize_t got; (got = retrying([&] { return ::read(descriptor, block, sizeof block); })) > 0;)
    bytes.append(block, static_cast<std::size_t>(got));
  ::close(descriptor);
  return bytes;
}

Refusal reserve_length(Handle handle, std::uint64_t length) {
  return refusal_of_host_error(
      posix::reserve_storage(static_cast<int>(handle), static_cast<off_t>(length)));
}

Result<std::uint64_t> pass_over_hole(Handle handle) {
#ifdef SEEK_DATA
  int descriptor = static_cast<int>(handle);
  off_t here = ::lseek(descriptor, 0, SEEK_CUR);
  if (here < 0) return {0, Refusal::none};  // a pipe or device: no holes
  off_t data = ::lseek(descriptor, here, SEEK_DATA);
  if (data < 0 && errno == ENXIO) {
    data = ::lseek(descriptor, 0, SEEK_END);  // nothing but a hole to the end
  } else if (data < 0) {
    return {0, Refusal::none};  // a file system that cannot tell
  }
  if (data < here) return {0, refusal_of_host_error(errno)};
  return {static_cast<std::uint64_t>(data - here), Refusal::none};
#else
  (void)handle;
  return {0, Refusal::none};
#endif
}

Refusal flush_to_storage(Handle handle) {
  if (retrying([&] { return ::fsync(static_cast<int>(handle)); }) == 0) return Refusal::none;
  if (errno == EINVAL) return Refusal::none;  // a pipe or device: nothing to make durable
  return refusal_of_host_error(errno);
}

Refusal close_handle(Handle handle) {
  // After an interrupted close the descriptor is gone on Linux: do not close it again.
  if (::close(static_cast<int>(handle)) != 0 && errno != EINTR) return refusal_of_host_error(errno);
  return Refusal::none;
}

Refusal rewind_to_start(Handle handle) {
  return ::lseek(static_cast<int>(handle), 0, SEEK_SET) == 0 ? Refusal::none
                                                             : refusal_of_host_error(errno);
}

FileState posix::state_of_status(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

Result<FileState> state_of(Handle handle) {
  struct stat status {};
  if (retrying([&] { return ::fstat(static_cast<int>(handle), &status); }) != 0) {
    return {{}, refusal_of_host_error(errno)};
  }
  return {posix::state_of_status(status), Refusal::none};
}

}  // namespace platform
