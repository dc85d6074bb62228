#ifndef TAVOK_PLATFORM_POSIX_HOST_H
#define TAVOK_PLATFORM_POSIX_HOST_H

// Inside the POSIX host: what its files share, and the calls that only some systems have
// (posix_linux.cc on Linux, posix_portable.cc on any other POSIX system).

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace platform::posix {

/// Calls a system call again for as long as a signal interrupts it: EINTR never becomes a
/// refusal. Every call that can return EINTR goes through here, except close, which must not
/// be repeated (the descriptor is gone on Linux even when close was interrupted).
template <typename Call>
auto retrying(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

/// Pauses the run, however often a signal breaks the pause.
void sleep_milliseconds(unsigned milliseconds);

/// Sets `handler` for every catchable signal whose default action ends the process.
void catch_ending_signals(void (*handler)(int));

/// True when no user but the running one belongs to the group, by the host's own account files:
/// the group of a host that gives each user a group of its own.
bool group_of_runner_alone(gid_t group);

/// The bytes of a small file of the host's own (/etc/passwd, /proc/self/mountinfo), or none
/// where it cannot be read.
std::string system_file(const char* path);

/// No refusal for a status of 0, else the refusal of errno.
Refusal refusal_unless(int status);

/// The state of a file as a look at it found it.
FileState state_of_status(const struct stat& status);

/// A symbolic link as it stands in a directory.
struct LinkFound {
  int error = 0;              ///< errno of a failed look, or 0.
  bool is_link = false;       ///< False when the entry is no link (any more).
  bool is_directory = false;  ///< It is no link but a directory.
  uid_t owner = 0;            ///< The link's owner.
  nlink_t names = 1;          ///< Its hard links.
  dev_t device = 0;           ///< With `inode`, which link it is.
  ino_t inode = 0;
  std::string target;  ///< What it holds.
};

/// Looks at the entry `name` of an open directory without following it and, when it is a
/// symbolic link, reads it: through one descriptor of the link itself where the host can, so
/// that what was checked is what was read.
LinkFound read_link(int directory, const std::string& name);

/// What a directory listing says an entry is.
enum class Listed { unknown, directory, file, link, other };

/// Reads the entries of an open directory from its start, "." and ".." included, handing each
/// name and what the listing says it is to `take`; 0 when done, else errno (the entries
/// handed over so far are then to be dropped). `at_start`: the descriptor has never been read
/// from, so it need not be set back first.
int read_directory(int directory, bool at_start,
                   const std::function<void(const char*, Listed)>& take);

/// True when the directory belongs to the process file system, whose links the kernel
/// resolves itself (their text, "pipe:[5]", is no path).
bool links_resolved_by_kernel(int directory);

/// The flag that opens a directory only to walk through it, for one that may be searched but
/// not read; 0 where the host has none.
int walk_only_flag();

/// The access list of an open file in the host's own form, or empty where it has none or the
/// host has no access lists.
std::string access_list_of(int descriptor);

/// Gives an open file an access list that access_list_of read.
void set_access_list(int descriptor, const std::string& list);

/// Looks at an open file as fstat does, from what a network client already holds of it where
/// it can answer so (a round trip saved): only for a file the process has just made, whose
/// attributes came with the reply that made it.
int look_at_open_file(int descriptor, struct stat& status);

/// True when the open directory lies on a network or FUSE file system, where a client may
/// refuse a rename for a moment while another client holds or moves the file.
bool on_network_file_system(int directory);

/// The permission bits that a file created with mode 0666 gets in the directory from its
/// default access list, or -1 when it has none (then the umask applies).
int mode_from_default_access_list(int directory);

/// The mount that the entry `name` of an open directory lies on (the directory itself for an
/// empty name), asked without a round trip to a network or FUSE server and without following
/// a link; 0 where the host cannot tell or there is no such entry.
std::uint64_t mount_of(int directory, const char* name);

/// True when the mount is a FUSE file system that a user other than the running one and root
/// mounted: its server says who owns what, and a request it never answers holds the run.
bool mounted_by_another_user(std::uint64_t mount);

/// Reserves storage for the first `length` bytes of a file without changing its length;
/// 0 when done or not possible on this file system, else errno.
int reserve_storage(int descriptor, off_t length);

/// The host's device of printer port 1 to 3, or of serial port 1 to 2 when `serial`.
std::string port_device(bool serial, int number);

}  // namespace platform::posix

#endif
