// The POSIX host's walk of names from directory descriptors, links followed only where they
// may be trusted (see posix_walk.h).

#include "platform/posix_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/settling.h"

namespace platform::posix {

std::map<std::string, Directory> directories;

namespace {

bool is_walk_error(int error) { return error == ELOOP || error == EMLINK; }

// Where a trusted link's text leads from the directory holding it: the directory that holds
// the place it names (walked as needed) and the name there.
std::pair<std::string, std::string> link_destination(const std::string& holder,
                                                     const std::string& target) {
  std::string directory = target.front() == '/' ? "/" : holder;
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= target.size();) {
    std::size_t end = std::min(target.find('/', start), target.size());
    std::string part = target.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.empty()) return {directory, "."};
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    directory = joined(directory, parts[i]);
  return {directory, parts.back()};
}

// One of the process's own descriptors, named as /proc/self/fd/N, taken again as it is where
// the host will not open it anew for this user: a pipe or terminal that root opened before a
// root run took on the board's user. Else -1, with errno EACCES. The name is a link the
// directory holds, so in the process's own list of descriptors it is one's number.
int own_stream_again(int directory, const std::string& name, int flags) {
  struct stat status {
  }, listed{}, own_list{};
  bool own = ::fstat(directory, &listed) == 0 && ::stat("/proc/self/fd", &own_list) == 0 &&
             listed.st_dev == own_list.st_dev && listed.st_ino == own_list.st_ino;
  int number = own ? std::atoi(name.c_str()) : -1;
  int access = own ? ::fcntl(number, F_GETFL) & O_ACCMODE : -1;
  bool wanted = (flags & O_ACCMODE) == O_RDONLY ? access == O_RDONLY || access == O_RDWR
                                                : access == O_WRONLY || access == O_RDWR;
  if (!own || !wanted || ::fstat(number, &status) != 0 ||
      !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
    errno = EACCES;
    return -1;
  }
  return retrying([&] { return ::fcntl(number, F_DUPFD_CLOEXEC, 0); });
}

// Why a link met at the end of a walk is not to be followed, or none. It must belong to the
// running user or to root and have one name (a hard link to root's link, which a host with
// fs.protected_hardlinks 0 lets anyone make, is anyone's). One to be written through must
// stand where no user but its owner, the directory's owner (this user or root) and root can
// move it (or in a sticky directory): a link moved there by another user would lead the
// write elsewhere.
Refusal distrust_of(const LinkFound& link, int directory, int flags) {
  if ((link.owner != ::geteuid() && link.owner != 0) || link.names > 1) {
    return Refusal::untrusted_link;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) return Refusal::none;
  struct stat holder {};
  if (retrying([&] { return ::fstat(directory, &holder); }) != 0) {
    return refusal_of_host_error(errno);
  }
  if (holder.st_mode & S_ISVTX) return Refusal::none;
  bool owner_may_move =
      holder.st_uid == link.owner || holder.st_uid == 0 || holder.st_uid == ::geteuid();
  return owner_may_move && !others_may_write(holder, directory) ? Refusal::none
                                                                : Refusal::movable_link;
}

}  // namespace

bool others_may_write(const struct stat& directory, int descriptor) {
  if (directory.st_mode & S_IWOTH) return true;
  if ((directory.st_mode & S_IWGRP) == 0) return false;
  return !access_list_of(descriptor).empty() || !group_of_runner_alone(directory.st_gid);
}

std::string joined(const std::string& directory, const std::string& name) {
  if (name == ".") return directory;
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  if (directory != "/") path += directory;
  path += '/';
  path += name;
  return path;
}

std::pair<std::string, std::string> split_path(const std::string& path) {
  if (path == "/") return {"/", "."};
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

Result<Reached> open_at(std::string directory, std::string name, int flags, mode_t mode,
                        Walk& walk) {
  for (;;) {
    Result<Directory*> holder = directory_at(directory, walk);
    if (holder.refusal != Refusal::none) return refused<Reached>(holder.refusal, holder.at);
    int base = holder.value->descriptor;
    // Another user's FUSE mount is never entered: not even a look at its files is asked of
    // its server.
    std::uint64_t mount = posix::mount_of(base, name.c_str());
    if (mount != 0 && mount != holder.value->mount && posix::mounted_by_another_user(mount)) {
      return refused<Reached>(Refusal::foreign_mount, joined(directory, name));
    }
    int descriptor = retrying([&] {
      return ::openat(base, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    });
    if (descriptor >= 0) {
      Reached reached{descriptor, std::move(directory), std::move(name), false, 0};
      reached.mount = mount;
      return {std::move(reached), Refusal::none};
    }
    int error = errno;
    // A link in the name's place says ELOOP (EMLINK on some systems); ENOTDIR where a
    // directory was asked for, EEXIST where a new file was.
    bool maybe_link = is_walk_error(error) || ((flags & O_EXCL) && error == EEXIST) ||
                      ((flags & O_DIRECTORY) && error == ENOTDIR);
    if (!maybe_link) return {{-1, directory, name, false, error}, Refusal::none};
    posix::LinkFound link = posix::read_link(base, name);
    std::string link_path = joined(directory, name);
    if (link.error != 0) return refused<Reached>(refusal_of_host_error(link.error), link_path);
    if (!link.is_link) {
      bool swapped = is_walk_error(error) || (error == ENOTDIR && link.is_directory);
      if (!swapped) return {{-1, directory, name, false, error}, Refusal::none};
      // No link any more: open what stands there now (a name swapped back and forth for ever
      // is given up like a long chain of links).
      if (++walk.links > most_links) return refused<Reached>(Refusal::too_many_links, link_path);
      continue;
    }
    if (Refusal distrust = distrust_of(link, base, flags); distrust != Refusal::none) {
      return refused<Reached>(distrust, link_path);
    }
    std::pair<dev_t, ino_t> identity{link.device, link.inode};
    if (std::find(walk.seen.begin(), walk.seen.end(), identity) != walk.seen.end()) {
      return refused<Reached>(Refusal::link_loop, link_path);
    }
    if (++walk.links > most_links) return refused<Reached>(Refusal::too_many_links, link_path);
    walk.seen.push_back(identity);
    if (posix::links_resolved_by_kernel(base)) {
      descriptor = retrying([&] {
        return ::openat(base, name.c_str(), (flags & ~O_CREAT & ~O_EXCL) | O_CLOEXEC | O_NOCTTY);
      });
      if (descriptor < 0 && errno == EACCES) descriptor = own_stream_again(base, name, flags);
      return {{descriptor, directory, name, true, descriptor < 0 ? errno : 0}, Refusal::none};
    }
    if (link.target.empty()) return refused<Reached>(Refusal::not_found, link_path);
    auto [next_directory, next_name] = link_destination(directory, link.target);
    directory = std::move(next_directory);
    name = std::move(next_name);
  }
}

bool waited_for_share(int& tries) {
  return waited_out(Holdup::network_share, tries, sleep_milliseconds);
}

Result<Directory*> directory_at(const std::string& path, Walk& walk) {
  auto found = directories.find(path);
  if (found != directories.end()) return {&found->second, Refusal::none};
  int descriptor = -1;
  std::uint64_t mount = 0;
  if (path == "/" || path == ".") {
    descriptor = retrying(
        [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY); });
    if (descriptor < 0 && errno == EACCES && posix::walk_only_flag() != 0) {
      descriptor = retrying(
          [&] { return ::open(path.c_str(), posix::walk_only_flag() | O_DIRECTORY | O_CLOEXEC); });
    }
    if (descriptor < 0) return refused<Directory*>(refusal_of_host_error(errno));
    mount = posix::mount_of(descriptor, "");
    // The run's own directory, where it lies on another mount than the root.
    if (path == "." && mount != 0 && mount != posix::mount_of(descriptor, "/") &&
        posix::mounted_by_another_user(mount)) {
      ::close(descriptor);
      return refused<Directory*>(Refusal::foreign_mount);
    }
  } else {
    auto [parent, name] = split_path(path);
    const Walk before = walk;
    Result<Reached> reached = open_at(parent, name, O_RDONLY | O_DIRECTORY, 0, walk);
    if (reached.refusal == Refusal::none && reached.value.error == EACCES &&
        posix::walk_only_flag() != 0) {
      // A directory that may be searched but not read: it is walked through, never listed.
      walk = before;  // the same links, met again
      reached = open_at(parent, name, posix::walk_only_flag() | O_DIRECTORY, 0, walk);
    }
    if (reached.refusal != Refusal::none) return refused<Directory*>(reached.refusal, reached.at);
    if (reached.value.error != 0) {
      int error = reached.value.error;
      Refusal refusal = error == ENOENT || error == ENOTDIR ? Refusal::path_not_found
                                                            : refusal_of_host_error(error);
      std::string at = joined(reached.value.directory, reached.value.name);
      return refused<Directory*>(refusal, at == path ? "" : at);
    }
    descriptor = reached.value.descriptor;
    mount = reached.value.mount;
  }
  Directory& directory = directories[path];
  directory.descriptor = descriptor;
  directory.mount = mount;
  return {&directory, Refusal::none};
}

}  // namespace platform::posix
