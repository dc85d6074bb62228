// A FUSE file system of a hostile member, for the tests: it says that another user owns its
// files, holds a link to where the member wants a run to write, and never answers a lookup of
// "hang". It mounts as the user whose number it is given (root runs it; the mount's user_id
// is that user's, as a member's own mount would be) and lets other users in (allow_other).
//
//   hostile_fuse_server MOUNTPOINT MEMBER_UID CLAIMED_OWNER_UID LINK_TARGET

#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

uid_t claimed_owner = 0;
std::string link_target;

int get_attributes(const char* path, struct stat* status, struct fuse_file_info*) {
  std::memset(status, 0, sizeof *status);
  status->st_uid = claimed_owner;
  status->st_gid = 0;
  status->st_nlink = 1;
  if (std::strcmp(path, "/") == 0) {
    status->st_mode = S_IFDIR | 0755;
    status->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, "/show.ans") == 0) {
    status->st_mode = S_IFLNK | 0777;
    status->st_size = static_cast<off_t>(link_target.size());
    return 0;
  }
  if (std::strncmp(path, "/hang", 5) == 0) {
    for (;;)
      ::pause();  // never answers
  }
  return -ENOENT;
}

int read_link(const char* path, char* buffer, size_t size) {
  if (std::strcmp(path, "/show.ans") != 0) return -ENOENT;
  std::strncpy(buffer, link_target.c_str(), size - 1);
  buffer[size - 1] = '\0';
  return 0;
}

int read_directory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t,
                   struct fuse_file_info*, enum fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  for (const char* name : {".", "..", "show.ans", "hang"})
    fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  uid_t member = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
  claimed_owner = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
  link_target = argv[4];
  // The mount names its maker by the real user; the effective one stays root's to mount.
  if (::setresuid(member, 0, 0) != 0) return 3;
  struct fuse_operations operations {};
  operations.getattr = get_attributes;
  operations.readlink = read_link;
  operations.readdir = read_directory;
  char program[] = "hostile_fuse_server";
  char foreground[] = "-f";
  char options[] = "-oallow_other,fsname=hostile";
  char* arguments[] = {program, foreground, options, argv[1], nullptr};
  return fuse_main(4, arguments, &operations, nullptr);
}
