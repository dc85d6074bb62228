// The POSIX host's stand-ins, on systems other than Linux, for the calls that only Linux has
// (posix_linux.cc): plain POSIX, with what that cannot do said at each.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix_host.h"

namespace platform::posix {

LinkFound read_link(int directory, const std::string& name) {
  // Without a descriptor of the link itself it is checked and then read by name: a link
  // changed between the two is read as it then stands.
  LinkFound found;
  struct stat status {};
  if (retrying([&] { return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW); }) !=
      0) {
    found.error = errno;
    return found;
  }
  if (!S_ISLNK(status.st_mode)) return found;
  found.is_link = true;
  found.owner = status.st_uid;
  found.device = status.st_dev;
  found.inode = status.st_ino;
  std::string target(4096, '\0');
  ssize_t length = ::readlinkat(directory, name.c_str(), target.data(), target.size());
  if (length < 0) {
    found.error = errno;
  } else {
    target.resize(static_cast<std::size_t>(length));
    found.target = std::move(target);
  }
  return found;
}

bool links_resolved_by_kernel(int) { return false; }

int walk_only_flag() {
#ifdef O_SEARCH
  return O_SEARCH;
#else
  return 0;
#endif
}

void copy_access_list(int, int) {}  // no access lists known here

int mode_from_default_access_list(int) { return -1; }

int reserve_storage(int, off_t) { return 0; }  // written as it always was

std::string port_device(bool serial, int number) {
  // The usual names elsewhere; a host that names its ports otherwise finds them missing (68).
  return (serial ? "/dev/cua" : "/dev/lpt") + std::to_string(number - 1);
}

}  // namespace platform::posix
