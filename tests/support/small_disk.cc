/*
 * Provides a tmpfs of a chosen size for the tests. The constructor makes the directory first and
 * mounts second, recording how far it got, and the destructor undoes just those steps in reverse.
 */
#include "support/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

namespace {

// Root may mount directly; anyone else only inside a private user and mount namespace, which
// this process then stays in.
void write_proc(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

bool may_mount() {
  // -1 means not tried yet. The answer is kept because unshare moves the process for good and
  // should run once.
  static int allowed = -1;
  if (allowed < 0) {
    allowed = 0;
    if (::geteuid() == 0) {
      allowed = 1;
    } else {
      // Read before unshare: inside the new namespace the numbers show as the overflow user and
      // group until the maps are written.
      uid_t uid = ::geteuid();
      gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        // The kernel refuses a gid_map from an unprivileged process until setgroups is denied, so
        // this comes first.
        write_proc("/proc/self/setgroups", "deny");
        write_proc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
        write_proc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        allowed = 1;
      }
    }
  }
  return allowed == 1;
}

}  // namespace

SmallDisk::SmallDisk(int kilobytes, bool read_only) {
  char pattern[] = "/tmp/tvdXXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  path_ = pattern;
  if (!may_mount()) return;
  std::string options = "size=" + std::to_string(kilobytes) + "k";
  mounted_ =
      ::mount("tmpfs", path_.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // Detaching works even while files there are open, and rmdir needs the mount gone.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) ::rmdir(path_.c_str());
}

bool SmallDisk::remount(bool read_only) {
  return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | (read_only ? MS_RDONLY : 0),
                 nullptr) == 0;
}
