#ifndef TAVOK_TESTS_SUPPORT_SMALL_DISK_H
#define TAVOK_TESTS_SUPPORT_SMALL_DISK_H

#include <string>

/// A small tmpfs mounted at a new directory (as root, or in a private mount namespace), or
/// nothing where this machine allows neither; unmounted at the end.
class SmallDisk {
 public:
  /// Mounts a tmpfs of `kilobytes`; check mounted() before use.
  explicit SmallDisk(int kilobytes, bool read_only = false);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  /// True when the disk could be mounted.
  bool mounted() const { return mounted_; }

  /// Its mount point.
  const std::string& path() const { return path_; }

  /// Mounts it again read-only or read-write.
  bool remount(bool read_only);

 private:
  std::string path_;
  bool mounted_ = false;
};

#endif
