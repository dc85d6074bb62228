// The POSIX host's calls that only Linux has: links read through their own descriptor, the
// process file system, access lists, storage reservation, port devices.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix_host.h"

namespace platform::posix {

namespace {

// Answers questions about files and directories through Linux's own calls, mostly on descriptors
// the caller already holds, so that a name is resolved from its directory and not again from the
// root. The answers come back as plain values that the rest of the host can use on any system.
// Failure takes the form that fits the question: some calls give an errno or -1, others fall back
// to false, 0 or an empty string. The memory of mounts already looked up is the one state kept
// between calls.
constexpr const char* access_list_name = "system.posix_acl_access";
constexpr const char* default_access_list_name = "system.posix_acl_default";
constexpr long process_file_system_magic = 0x9fa0;  // PROC_SUPER_MAGIC

// The file systems whose files another machine or a user-space server also changes: statfs's
// f_type of NFS, SMB (old and new clients), FUSE (sshfs, smbnetfs and the like), AFS, Coda,
// 9P, Ceph, OCFS2 and Lustre.
constexpr std::uint32_t network_file_systems[] = {
    0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x65735546, 0x5346414F,
    0x73757245, 0x01021997, 0x00C36400, 0x7461636F, 0x0BD00BD0,
};

// What the listing's type of an entry says.
Listed listed_of(unsigned char type) {
  switch (type) {
    // Kept apart from other: some file systems do not fill in the type, and the entry may still be
    // anything.
    case DT_UNKNOWN: return Listed::unknown;
    case DT_DIR: return Listed::directory;
    case DT_REG: return Listed::file;
    case DT_LNK: return Listed::link;
    default: return Listed::other;
  }
}

}  // namespace

// O_PATH with O_NOFOLLOW opens the link itself, not what it points to. Owner, inode and target are
// then all read from that one descriptor, so they belong to the same link even if the name is
// given to another in between.
LinkFound read_link(int directory, const std::string& name) {
  LinkFound found;
  int link =
      retrying([&] { return ::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  if (link < 0) {
    found.error = errno;
    return found;
  }
  struct stat status {};
  if (::fstat(link, &status) != 0) {
    found.error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    found.is_directory = true;
  } else if (S_ISLNK(status.st_mode)) {
    found.is_link = true;
    found.owner = status.st_uid;
    found.names = status.st_nlink;
    found.device = status.st_dev;
    found.inode = status.st_ino;
    std::string target(4096, '\0');
    // The empty name makes readlinkat read the link that the descriptor stands for. It writes no
    // terminating zero, so the returned length sets the size of the target.
    ssize_t length = ::readlinkat(link, "", target.data(), target.size());
    if (length < 0) {
      found.error = errno;
    } else {
      target.resize(static_cast<std::size_t>(length));
      found.target = std::move(target);
    }
  }
  ::close(link);
  return found;
}

// Returns 0 at the end of the directory, or an errno. An error can come after take has already
// been given some names, so a caller that tries again must first drop what it gathered.
int read_directory(int directory, bool at_start,
                   const std::function<void(const char*, Listed)>& take) {
  // Straight from the kept descriptor: no second descriptor, no stream around it.
  if (!at_start && ::lseek(directory, 0, SEEK_SET) < 0) return errno;
  alignas(struct dirent64) char block[32768];
  for (;;) {
    ssize_t size = retrying([&] { return ::getdents64(directory, block, sizeof block); });
    if (size < 0) return errno;
    if (size == 0) return 0;
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(block + at);
      take(entry->d_name, listed_of(entry->d_type));
      // Entries differ in length with their names; the record's own length leads to the next one.
      at += entry->d_reclen;
    }
  }
}

// A failed call counts as false, so links there are treated as ordinary ones.
bool links_resolved_by_kernel(int directory) {
  struct statfs system {};
  return retrying([&] { return ::fstatfs(directory, &system); }) == 0 &&
         static_cast<long>(system.f_type) == process_file_system_magic;
}

// An O_PATH descriptor serves to walk through a directory that may be searched but not read.
// Listing from it fails with EBADF, which list reports as access denied.
int walk_only_flag() { return O_PATH; }

std::string access_list_of(int descriptor) {
  char list[4096];
  ssize_t size =
      retrying([&] { return ::fgetxattr(descriptor, access_list_name, list, sizeof list); });
  return size > 0 ? std::string(list, static_cast<std::size_t>(size)) : std::string();
}

void set_access_list(int descriptor, const std::string& list) {
  // An empty list means that none was read, and the file's present list is left alone.
  if (list.empty()) return;
  retrying([&] { return ::fsetxattr(descriptor, access_list_name, list.data(), list.size(), 0); });
}

// Stands in for fstat, but AT_STATX_DONT_SYNC lets a network file system answer from what it has
// cached. Only the fields asked for are filled in; the times stay zero. Returns -1 with errno set
// on failure.
int look_at_open_file(int descriptor, struct stat& status) {
  struct statx seen {};
  constexpr unsigned wanted = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID |
                              STATX_INO | STATX_SIZE | STATX_BLOCKS;
  if (retrying([&] {
        return ::statx(descriptor, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, wanted, &seen);
      }) != 0) {
    return -1;
  }
  status = {};
  status.st_mode = seen.stx_mode;
  status.st_nlink = seen.stx_nlink;
  status.st_uid = seen.stx_uid;
  status.st_gid = seen.stx_gid;
  status.st_ino = seen.stx_ino;
  status.st_dev = makedev(seen.stx_dev_major, seen.stx_dev_minor);
  status.st_size = static_cast<off_t>(seen.stx_size);
  status.st_blocks = static_cast<blkcnt_t>(seen.stx_blocks);
  return 0;
}

// An empty name asks about the descriptor itself. The result 0 means the mount is not known, also
// where the kernel answers without setting STATX_MNT_ID in the mask.
std::uint64_t mount_of(int directory, const char* name) {
  struct statx seen {};
  int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | (*name == '\0' ? AT_EMPTY_PATH : 0);
  if (retrying([&] { return ::statx(directory, name, flags, STATX_MNT_ID, &seen); }) != 0 ||
      (seen.stx_mask & STATX_MNT_ID) == 0) {
    return 0;
  }
  return seen.stx_mnt_id;
}

bool mounted_by_another_user(std::uint64_t mount) {
  // Asked of the mount table once for each mount a run crosses into.
  static std::vector<std::pair<std::uint64_t, bool>> known;
  for (const auto& [number, foreign] : known) {
    if (number == mount) return foreign;
  }
  bool foreign = false;
  std::string table = system_file("/proc/self/mountinfo");
  // The space ends the number, so that mount 36 does not match a line beginning with 360.
  std::string wanted = std::to_string(mount) + " ";
  for (std::size_t start = 0; start < table.size();) {
    std::size_t end = std::min(table.find('\n', start), table.size());
    std::string_view line(table.data() + start, end - start);
    start = end + 1;
    if (!line.starts_with(wanted)) continue;
    // "36 35 0:52 / /board/misc rw - fuse.name source rw,user_id=1001,group_id=1001"
    std::size_t fields = line.find(" - ");
    if (fields == std::string_view::npos) break;
    std::string_view rest = line.substr(fields + 3);
    bool fuse =
        rest.starts_with("fuse ") || rest.starts_with("fuse.") || rest.starts_with("fuseblk ");
    std::size_t user = rest.find("user_id=");
    if (fuse && user != std::string_view::npos) {
      // Twelve characters are enough for a 32-bit id, and strtoul stops at the first that is no
      // digit: "1001,group_i" gives 1001.
      unsigned long owner =
          std::strtoul(std::string(rest.substr(user + 8, 12)).c_str(), nullptr, 10);
      foreign = owner != ::geteuid() && owner != 0;
    }
    break;
  }
  known.emplace_back(mount, foreign);
  return foreign;
}

bool on_network_file_system(int directory) {
  struct statfs system {};
  if (retrying([&] { return ::fstatfs(directory, &system); }) != 0) return false;
  // Cut to 32 bits because f_type is signed: where it is 32 bits wide, 0xFF534D42 is negative and
  // would not compare equal once widened.
  auto type = static_cast<std::uint32_t>(system.f_type);
  return std::find(std::begin(network_file_systems), std::end(network_file_systems), type) !=
         std::end(network_file_systems);
}

// Gives the mode that a new file asked for with 0666 would get from the directory's default list,
// or -1 when there is no list to read.
int mode_from_default_access_list(int directory) {
  // The stored form: a 4-byte version, then entries of a 2-byte tag, 2-byte permissions and a
  // 4-byte id, in the host's byte order.
  unsigned char list[4096];
  ssize_t size =
      retrying([&] { return ::fgetxattr(directory, default_access_list_name, list, sizeof list); });
  if (size < 4) return -1;
  constexpr std::uint16_t user_obj = 0x01, group_obj = 0x04, mask = 0x10, other = 0x20;
  int owner_bits = 0, group_bits = -1, mask_bits = -1, other_bits = 0;
  // Only whole entries are read: a list of 28 bytes has them at 4, 12 and 20.
  for (ssize_t at = 4; at + 8 <= size; at += 8) {
    std::uint16_t tag, permissions;
    std::memcpy(&tag, list + at, 2);
    std::memcpy(&permissions, list + at + 2, 2);
    int bits = permissions & 7;
    if (tag == user_obj) owner_bits = bits;
    if (tag == group_obj) group_bits = bits;
    if (tag == mask) mask_bits = bits;
    if (tag == other) other_bits = bits;
  }
  // Where a mask exists it takes the place of the group bits, as in the mode of a file with an
  // access list. Owner 7, group 5, mask 4 and other 0 make 0740, which 0666 cuts to 0640.
  int group_class = mask_bits >= 0 ? mask_bits : group_bits < 0 ? 0 : group_bits;
  return 0666 & ((owner_bits << 6) | (group_class << 3) | other_bits);
}

int reserve_storage(int descriptor, off_t length) {
  if (length <= 0) return 0;
  // KEEP_SIZE leaves the file's length as it is, so a full disk is reported before anything is
  // written and the file does not look longer than its data.
  if (retrying([&] { return ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, length); }) == 0) {
    return 0;
  }
  // A file system that cannot reserve storage writes as it always did.
  return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? 0 : errno;
}

// Ports count from 1 and devices from 0: serial port 1 is /dev/ttyS0.
std::string port_device(bool serial, int number) {
  return (serial ? "/dev/ttyS" : "/dev/lp") + std::to_string(number - 1);
}

}  // namespace platform::posix
