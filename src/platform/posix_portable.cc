// The POSIX host's stand-ins, on systems other than Linux, for the calls that only Linux has
// (posix_linux.cc): plain POSIX, with what that cannot do said at each.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix_host.h"

namespace platform::posix {

LinkFound read_link(int directory, const std::string& name) {
  // Without a descriptor of the link itself it is checked, read and checked again by name: a
  // link swapped in between is caught unless it is swapped back as well.
  LinkFound found;
  struct stat status {};
  if (retrying([&] { return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW); }) !=
      0) {
    found.error = errno;
    return found;
  }
  found.is_directory = S_ISDIR(status.st_mode);
  if (!S_ISLNK(status.st_mode)) return found;
  found.is_link = true;
  found.owner = status.st_uid;
  found.names = status.st_nlink;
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
  struct stat again {};
  if (found.error == 0 && (::fstatat(directory, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
                           again.st_ino != status.st_ino || again.st_dev != status.st_dev ||
                           again.st_uid != status.st_uid)) {
    found.error = EAGAIN;  // changed while it was read: refused as a file another program holds
  }
  return found;
}

int read_directory(int directory, bool, const std::function<void(const char*, Listed)>& take) {
  int copy = retrying([&] { return ::fcntl(directory, F_DUPFD_CLOEXEC, 0); });
  DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
  if (listing == nullptr) {
    int error = errno;
    if (copy >= 0) ::close(copy);
    return error;
  }
  ::rewinddir(listing);
  int error = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
#ifdef DT_UNKNOWN
    // Most systems say what each entry is; POSIX alone does not.
    Listed kind = entry->d_type == DT_DIR       ? Listed::directory
                  : entry->d_type == DT_REG     ? Listed::file
                  : entry->d_type == DT_LNK     ? Listed::link
                  : entry->d_type == DT_UNKNOWN ? Listed::unknown
                                                : Listed::other;
    take(entry->d_name, kind);
#else
    take(entry->d_name, Listed::unknown);
#endif
  }
  ::closedir(listing);
  return error;
}

bool links_resolved_by_kernel(int) { return false; }

int walk_only_flag() {
#ifdef O_SEARCH
  return O_SEARCH;
#else
  return 0;
#endif
}

std::string access_list_of(int) { return ""; }  // no access lists known here

void set_access_list(int, const std::string&) {}

int look_at_open_file(int descriptor, struct stat& status) {
  return retrying([&] { return ::fstat(descriptor, &status); });
}

bool on_network_file_system(int) { return false; }  // file system types are not known here

int mode_from_default_access_list(int) { return -1; }

std::uint64_t mount_of(int, const char*) { return 0; }  // mounts are not known here

bool mounted_by_another_user(std::uint64_t) { return false; }

int reserve_storage(int, off_t) { return 0; }  // written as it always was

std::string port_device(bool serial, int number) {
  // The usual names elsewhere; a host that names its ports otherwise finds them missing (68).
  return (serial ? "/dev/cua" : "/dev/lpt") + std::to_string(number - 1);
}

}  // namespace platform::posix
