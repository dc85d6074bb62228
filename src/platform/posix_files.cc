// The POSIX host's file system: names walked from directory descriptors, links followed only
// where they may be trusted, files opened, made, replaced and removed.
//
// Each directory a run reaches is opened once, from its parent's descriptor, and kept for the
// run with one listing of its names, under the path it was reached by. A later request for a
// name in it starts from that descriptor, so no path is walked by name twice and the check of
// a link and its use are never two lookups of the same name.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

#include "platform/posix_host.h"
#include "platform/replacement_policy.h"
#include "platform/settling.h"
#include "shared/temporary_names.h"

namespace platform {

using posix::retrying;

namespace {

using posix::Listed;

// A name of a directory listing and what the listing said it is.
struct Named {
  std::string name;
  Listed type;
};

// A directory the run has reached.
struct Directory {
  int descriptor = -1;
  bool listed = false;
  bool read = false;  ///< Its descriptor has been read from: it no longer stands at the start.
  Refusal listing_refusal = Refusal::none;  ///< Why it could not be listed (then names are
                                            ///< looked at one by one).
  std::vector<Named> entries;
  bool asked_apart = false;  ///< Its names are asked of the host one by one: a network
                             ///< client's listing may lag behind other machines' changes.
};

// By the path each was reached under, as the file layer names it (or as a link spelled it).
std::map<std::string, Directory> directories;

// More links than this on one name's way are refused, as the kernel does.
constexpr int most_links = 40;

// The links met while one request is carried out, to tell a loop from a long chain.
struct Walk {
  int links = 0;
  std::vector<std::pair<dev_t, ino_t>> seen;
};

std::string joined(const std::string& directory, const std::string& name) {
  if (name == ".") return directory;
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  if (directory != "/") path += directory;
  path += '/';
  path += name;
  return path;
}

// A path's directory ("/" for the root's names) and its last component ("." for the root).
std::pair<std::string, std::string> split_path(const std::string& path) {
  if (path == "/") return {"/", "."};
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool is_walk_error(int error) { return error == ELOOP || error == EMLINK; }

// A refusal, and where it was met when that is not the name asked for.
template <typename Value>
Result<Value> refused(Refusal refusal, std::string at = "") {
  Result<Value> result;
  result.refusal = refusal;
  result.at = std::move(at);
  return result;
}

// An entry opened at the end of a walk, and where it turned out to lie.
struct Reached {
  int descriptor = -1;
  std::string directory;   ///< The directory holding it, as reached.
  std::string name;        ///< Its name there.
  bool by_kernel = false;  ///< Reached through a link that the kernel resolved.
  int error = 0;           ///< errno of the open that failed, or 0.
};

Result<Directory*> directory_at(const std::string& path, Walk& walk);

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
// root run took on the board's user. Else -1, with errno EACCES.
int own_stream_again(int directory, const std::string& name, int flags) {
  struct stat status {
  }, listed{}, own_list{};
  int number = -1;
  bool own = !name.empty() && name.size() < 6 &&
             name.find_first_not_of("0123456789") == std::string::npos &&
             ::fstat(directory, &listed) == 0 && ::stat("/proc/self/fd", &own_list) == 0 &&
             listed.st_dev == own_list.st_dev && listed.st_ino == own_list.st_ino;
  if (own) number = std::atoi(name.c_str());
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

// Opens `name` in the directory reached as `directory`, never following a link by the kernel:
// a link met there is checked and read through one look, and followed only when it belongs to
// the running user or to root; the kernel's own links (the process file system's) are opened
// by the kernel. The entry opened is the link's destination.
Result<Reached> open_at(std::string directory, std::string name, int flags, mode_t mode,
                        Walk& walk) {
  for (;;) {
    Result<Directory*> holder = directory_at(directory, walk);
    if (holder.refusal != Refusal::none) return refused<Reached>(holder.refusal, holder.at);
    int base = holder.value->descriptor;
    int descriptor = retrying([&] {
      return ::openat(base, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    });
    if (descriptor >= 0) {
      return {{descriptor, std::move(directory), std::move(name), false, 0}, Refusal::none};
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
    if (link.owner != ::geteuid() && link.owner != 0) {
      return refused<Reached>(Refusal::untrusted_link, link_path);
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

// The directory reached by a path, opened and kept the first time.
Result<Directory*> directory_at(const std::string& path, Walk& walk) {
  auto found = directories.find(path);
  if (found != directories.end()) return {&found->second, Refusal::none};
  int descriptor = -1;
  if (path == "/" || path == ".") {
    descriptor = retrying(
        [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY); });
    if (descriptor < 0 && errno == EACCES && posix::walk_only_flag() != 0) {
      descriptor = retrying(
          [&] { return ::open(path.c_str(), posix::walk_only_flag() | O_DIRECTORY | O_CLOEXEC); });
    }
    if (descriptor < 0) return refused<Directory*>(refusal_of_host_error(errno));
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
  }
  Directory& directory = directories[path];
  directory.descriptor = descriptor;
  return {&directory, Refusal::none};
}

Listed type_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return Listed::directory;
  if (S_ISREG(mode)) return Listed::file;
  if (S_ISLNK(mode)) return Listed::link;
  return Listed::other;
}

// Reads the directory's names once (again from its start while a signal breaks the reading).
void list(Directory& directory) {
  if (directory.listed) return;
  directory.listed = true;
  for (int attempt = 0; attempt < 10; ++attempt) {
    directory.entries.clear();
    directory.listing_refusal = Refusal::none;
    bool at_start = !directory.read;
    directory.read = true;
    int error =
        posix::read_directory(directory.descriptor, at_start, [&](const char* name, Listed type) {
          if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            directory.entries.push_back({name, type});
          }
        });
    if (error == EINTR) continue;
    if (error != 0) {
      // A directory opened only to walk through it (it may be searched, not read) says EBADF.
      directory.listing_refusal =
          error == EBADF ? Refusal::access_denied : refusal_of_host_error(error);
      directory.entries.clear();
    }
    return;
  }
  directory.listing_refusal = Refusal::io_error;
  directory.entries.clear();
}

// Notes a name the run has made or renamed into a directory, so that its listing stays true.
void note_made(const std::string& path) {
  const std::pair<std::string, std::string> split = split_path(path);
  const std::string& name = split.second;
  auto found = directories.find(split.first);
  if (found == directories.end() || !found->second.listed) return;
  std::vector<Named>& entries = found->second.entries;
  auto same = [&](const Named& entry) { return entry.name == name; };
  if (std::none_of(entries.begin(), entries.end(), same)) entries.push_back({name, Listed::file});
}

void note_removed(const std::string& path) {
  const std::pair<std::string, std::string> split = split_path(path);
  const std::string& name = split.second;
  auto found = directories.find(split.first);
  if (found == directories.end()) return;
  std::vector<Named>& entries = found->second.entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const Named& entry) { return entry.name == name; }),
                entries.end());
}

// Pauses the run, however often a signal breaks the pause.
void sleep_milliseconds(unsigned milliseconds) {
  struct timespec pause {
    static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L
  };
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Waits before the next try of a request that a network file system refused for the moment
// (another client moving or holding the file). False once the wait is spent.
bool waited_for_share(int& tries) {
  return waited_out(Holdup::network_share, tries, sleep_milliseconds);
}

// True when the directory holds a file of the name.
bool still_there(int directory, const std::string& name) {
  struct stat status {};
  return retrying([&] {
           return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
         }) == 0 &&
         S_ISREG(status.st_mode);
}

// True when the run's own lookup found the name in the directory: its listing holds it, or
// its names are asked one by one.
bool found_by_lookup(const std::string& directory, const std::string& name) {
  auto found = directories.find(directory);
  if (found == directories.end()) return false;
  if (found->second.asked_apart) return true;
  if (!found->second.listed) return false;
  const std::vector<Named>& entries = found->second.entries;
  return std::any_of(entries.begin(), entries.end(),
                     [&](const Named& entry) { return entry.name == name; });
}

// True when no user but the runner and root may make names in the directory.
bool written_by_runner_alone(const std::string& path, Walk& walk) {
  Result<Directory*> holder = directory_at(path, walk);
  struct stat status {};
  return holder.refusal == Refusal::none &&
         retrying([&] { return ::fstat(holder.value->descriptor, &status); }) == 0 &&
         (status.st_uid == ::geteuid() || status.st_uid == 0) &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens an existing file with its links followed only where they may be trusted and without
// waiting on a FIFO, then refuses what is no file to read or write: a directory, a socket, a
// FIFO to read or one without a reader.
Result<OpenFile> open_checked(const std::string& path, int access, Walk& walk) {
  auto [directory, name] = split_path(path);
  Result<Reached> reached =
      open_at(std::move(directory), std::move(name), access | O_NONBLOCK, 0, walk);
  if (reached.refusal != Refusal::none) return refused<OpenFile>(reached.refusal, reached.at);
  const Reached& place = reached.value;
  std::string where = joined(place.directory, place.name);
  std::string at = where == path ? "" : where;
  int descriptor = place.descriptor;
  if (descriptor < 0) {
    // Opening a FIFO for writing with no reader, or a socket, says ENXIO.
    if (place.error == ENXIO) {
      struct stat status {};
      Directory* holder = directory_at(place.directory, walk).value;
      if (holder != nullptr &&
          ::fstatat(holder->descriptor, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))) {
        return refused<OpenFile>(Refusal::not_a_file, at);
      }
    }
    return refused<OpenFile>(refusal_of_host_error(place.error), at);
  }
  struct stat status {};
  Refusal refusal = Refusal::none;
  bool pipe = false;
  if (retrying([&] { return ::fstat(descriptor, &status); }) != 0) {
    refusal = refusal_of_host_error(errno);
  } else if (S_ISDIR(status.st_mode)) {
    refusal = Refusal::is_directory;
  } else if (S_ISSOCK(status.st_mode) || (S_ISFIFO(status.st_mode) && access == O_RDONLY)) {
    refusal = Refusal::not_a_file;
  } else if (S_ISFIFO(status.st_mode) && !place.by_kernel && status.st_uid != ::geteuid() &&
             status.st_uid != 0) {
    // Another user's FIFO whose reader never reads would hold the run for ever.
    refusal = Refusal::not_a_file;
  } else if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
    // A FIFO opened for writing has a reader (else the open said ENXIO). Reads and writes
    // wait as they always do: a terminal or a port is read one key at a time.
    pipe = S_ISFIFO(status.st_mode);
    int flags = retrying([&] { return ::fcntl(descriptor, F_GETFL); });
    if (flags == -1 ||
        retrying([&] { return ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK); }) == -1) {
      refusal = refusal_of_host_error(errno);
    }
  }
  if (refusal != Refusal::none) {
    ::close(descriptor);
    return refused<OpenFile>(refusal, at);
  }
  OpenFile file;
  file.handle = descriptor;
  file.character_device = S_ISCHR(status.st_mode) || pipe;
  file.is_pipe = pipe;
  // A file reached through the kernel's own link has no name here to put another file under.
  // One with other names is written through them only in a directory that no other user may
  // write: elsewhere a name may be a hard link that another user made to a file of the
  // runner's (on a host that lets anyone link any file), and the file is replaced instead.
  file.replaceable = S_ISREG(status.st_mode) && !place.by_kernel &&
                     (status.st_nlink <= 1 || !written_by_runner_alone(place.directory, walk));
  file.may_have_holes =
      S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_blocks) * 512 <
                                     static_cast<std::uint64_t>(status.st_size);
  file.path = std::move(where);
  file.state = posix::state_of_status(status);
  file.looked_at.known = true;
  file.looked_at.owner = status.st_uid;
  file.looked_at.group = status.st_gid;
  file.looked_at.mode = status.st_mode & 07777;
  return {std::move(file), Refusal::none};
}

// Opens an existing file as open_checked does. A name that the run's own lookup found may be
// missing or stale on a network file system for the moment that another client replaces the
// file in two steps (even on the descriptor just opened): it is opened again for a moment.
Result<OpenFile> open_existing(const std::string& path, int access) {
  Walk walk;
  Result<OpenFile> opened = open_checked(path, access, walk);
  if (opened.refusal != Refusal::not_found) return opened;
  auto [directory, name] = split_path(path);
  for (int tries = 0; opened.refusal == Refusal::not_found && opened.at.empty() &&
                      walk.links == 0 && found_by_lookup(directory, name) &&
                      posix::on_network_file_system(directories[directory].descriptor) &&
                      waited_for_share(tries);) {
    walk = Walk{};
    opened = open_checked(path, access, walk);
  }
  return opened;
}

// The host's name, as it may stand in the name of a new file.
const std::string& own_host() {
  static const std::string host = [] {
    char name[256] = {};
    return host_for_names(::gethostname(name, sizeof name - 1) == 0 ? name : "");
  }();
  return host;
}

// Removes the new files that killed runs on this host left in a directory, whoever owns them
// by now (the run that made one may have given it the owner of the file it was to replace).
// Its files are dated to the second; only plain files are swept.
void remove_stale_temporaries(Directory& directory, const std::string& path) {
  static const SweepRules rules{own_host(), 1, false};
  SweepCalls calls;
  calls.now = [] { return static_cast<long long>(std::time(nullptr)); };
  calls.list = [&](const auto& take) {
    list(directory);
    for (const Named& entry : directory.entries) {
      take(entry.name, [&]() -> std::optional<long long> {
        struct stat status {};
        if (retrying([&] {
              return ::fstatat(directory.descriptor, entry.name.c_str(), &status,
                               AT_SYMLINK_NOFOLLOW);
            }) != 0 ||
            !S_ISREG(status.st_mode)) {
          return std::nullopt;
        }
        return static_cast<long long>(status.st_mtime);
      });
    }
  };
  calls.gone = [](unsigned long process) {
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
  };
  calls.remove = [&](const std::string& name) {
    if (::unlinkat(directory.descriptor, name.c_str(), 0) != 0) return;
    auto same = [&](const Named& entry) { return entry.name == name; };
    directory.entries.erase(
        std::remove_if(directory.entries.begin(), directory.entries.end(), same),
        directory.entries.end());
  };
  sweep_stale_temporaries(path, rules, calls);
}

mode_t process_umask() {
  static const mode_t mask = [] {
    mode_t old = ::umask(022);
    ::umask(old);
    return old;
  }();
  return mask;
}

// Gives the new file, before its first byte, the owner (or at least the group), permission
// bits and access list of the file it replaces, as far as the host lets this user; or, with
// no such file, the permission bits of any new file here.
void give_final_attributes(int descriptor, const FileModel& model, const Directory& directory) {
  if (!model.known) {
    int inherited = posix::mode_from_default_access_list(directory.descriptor);
    mode_t mode = inherited >= 0 ? static_cast<mode_t>(inherited) : (0666 & ~process_umask());
    retrying([&] { return ::fchmod(descriptor, mode); });
    return;
  }
  struct stat made {};  // as the file system made it a moment ago
  bool known = posix::look_at_open_file(descriptor, made) == 0;
  if (!known || made.st_uid != model.owner || made.st_gid != model.group) {
    if (retrying([&] { return ::fchown(descriptor, model.owner, model.group); }) != 0) {
      retrying([&] { return ::fchown(descriptor, static_cast<uid_t>(-1), model.group); });
    }
  }
  if (!known || (made.st_mode & 07777) != (model.mode & 0777)) {
    retrying([&] { return ::fchmod(descriptor, model.mode & 0777); });
  }
  posix::set_access_list(descriptor, model.access_list);
}

}  // namespace

bool look_again(const std::string& path, int& tries) {
  auto found = directories.find(split_path(path).first);
  if (found == directories.end() || !posix::on_network_file_system(found->second.descriptor) ||
      !waited_for_share(tries)) {
    return false;
  }
  Directory& directory = found->second;
  directory.asked_apart = true;
  directory.listed = false;  // listed afresh where a listing is still wanted
  directory.entries.clear();
  return true;
}

void forget_directories() {
  for (auto& [path, directory] : directories)
    ::close(directory.descriptor);
  directories.clear();
  forget_swept_directories();
}

Result<std::vector<std::string>> current_directory(char) {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno == EINTR) continue;
    if (errno != ERANGE) {
      Refusal refusal = refusal_of_host_error(errno);
      return {{}, refusal == Refusal::not_found ? Refusal::path_not_found : refusal};
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  // The names of the current directory are walked from the directory itself, not from the
  // root by its path.
  if (directories.find(buffer) == directories.end()) {
    Walk walk;
    Result<Directory*> here = directory_at(".", walk);
    if (here.refusal == Refusal::none) {
      // The whole of it moves: a descriptor already read from is no longer at its start.
      directories[buffer] = std::move(*here.value);
      directories.erase(".");
    }
  }
  return {split_host_directory(buffer).components, Refusal::none};
}

Result<Entry> look_up(const std::string& directory, const std::string& name) {
  Walk walk;
  Result<Directory*> holder = directory_at(directory, walk);
  if (holder.refusal == Refusal::path_not_found && holder.at.empty()) return {};
  if (holder.refusal != Refusal::none) return refused<Entry>(holder.refusal, holder.at);
  Directory& found = *holder.value;
  if (!found.asked_apart) list(found);
  Listed type = Listed::unknown;
  if (!found.asked_apart && found.listing_refusal == Refusal::none) {
    auto entry = std::find_if(found.entries.begin(), found.entries.end(),
                              [&](const Named& listed) { return listed.name == name; });
    if (entry == found.entries.end()) return {};
    type = entry->type;
  }
  if (type == Listed::unknown) {
    // A directory that cannot be listed, or a file system that does not say: a look at it.
    struct stat status {};
    if (retrying([&] {
          return ::fstatat(found.descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return {};
      return refused<Entry>(refusal_of_host_error(errno));
    }
    type = type_of_mode(status.st_mode);
  }
  Entry entry{name, EntryKind::other, type == Listed::link};
  if (type == Listed::directory) entry.kind = EntryKind::directory;
  if (type == Listed::file) entry.kind = EntryKind::file;
  return {entry, Refusal::none};
}

Result<std::vector<std::string>> directory_entries(const std::string& path) {
  Walk walk;
  Result<Directory*> holder = directory_at(path, walk);
  if (holder.refusal != Refusal::none) {
    return refused<std::vector<std::string>>(holder.refusal, holder.at);
  }
  list(*holder.value);
  Result<std::vector<std::string>> names;
  names.refusal = holder.value->listing_refusal;
  for (const Named& entry : holder.value->entries)
    names.value.push_back(entry.name);
  return names;
}

Result<OpenFile> open_for_reading(const std::string& path) { return open_existing(path, O_RDONLY); }

Result<OpenFile> open_for_writing(const std::string& path) { return open_existing(path, O_WRONLY); }

// Every file that open_checked opens comes with its owner, group and modes looked at.
FileModel model_of(const OpenFile& file) {
  FileModel model = file.looked_at;
  if (model.known) model.access_list = posix::access_list_of(static_cast<int>(file.handle));
  return model;
}

Result<Temporary> create_temporary_beside(const std::string& target, const FileModel& model) {
  Walk walk;
  std::string directory = split_path(target).first;
  Result<Directory*> holder = directory_at(directory, walk);
  if (holder.refusal != Refusal::none) return refused<Temporary>(holder.refusal, holder.at);
  Directory& place = *holder.value;
  remove_stale_temporaries(place, directory);
  static NewNames names{static_cast<unsigned long>(::getpid()), own_host()};
  return create_under_new_name(joined(directory, ""), names, [&](const std::string& name) {
    // No one else can open it until it has its final owner and mode.
    int descriptor = retrying([&] {
      return ::openat(place.descriptor, name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (descriptor < 0 && errno == EEXIST) return Creation{.name_taken = true};
    if (descriptor < 0) return Creation{.refusal = refusal_of_host_error(errno)};
    give_final_attributes(descriptor, model, place);
    return Creation{.handle = descriptor};
  });
}

std::string reserved_device(const std::string&) { return std::string(); }

bool restore_interrupted_replacement(const std::string&, const std::string&) {
  return false;  // rename() has always replaced a file here in one step
}

Refusal create_empty(const std::string& path) {
  Walk walk;
  auto [directory, name] = split_path(path);
  Result<Reached> reached =
      open_at(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0666, walk);
  if (reached.refusal != Refusal::none) return reached.refusal;
  if (reached.value.descriptor < 0) {
    return reached.value.error == EEXIST ? Refusal::none
                                         : refusal_of_host_error(reached.value.error);
  }
  note_made(joined(reached.value.directory, reached.value.name));
  return close_handle(reached.value.descriptor);
}

Refusal replace_file(const std::string& source, const std::string& target) {
  Walk walk;
  const std::pair<std::string, std::string> source_split = split_path(source);
  const std::pair<std::string, std::string> target_split = split_path(target);
  const std::string& source_name = source_split.second;
  const std::string& target_name = target_split.second;
  Result<Directory*> from = directory_at(source_split.first, walk);
  if (from.refusal != Refusal::none) return from.refusal;
  Result<Directory*> to = directory_at(target_split.first, walk);
  if (to.refusal != Refusal::none) return to.refusal;
  auto rename = [&] {
    return retrying([&] {
      return ::renameat(from.value->descriptor, source_name.c_str(), to.value->descriptor,
                        target_name.c_str());
    });
  };
  int status = rename();
  int error = status == 0 ? 0 : errno;
  // A client that replaces in two steps (the old file moved aside first) says ENOENT or
  // EEXIST when another does the same at once; on a network file system EACCES and EBUSY say
  // that another client holds the old file. While the new file is still there, it waits.
  for (int tries = 0; (error == ENOENT || error == EEXIST ||
                       ((error == EACCES || error == EBUSY) &&
                        posix::on_network_file_system(to.value->descriptor))) &&
                      still_there(from.value->descriptor, source_name) &&
                      waited_for_share(tries);) {
    status = rename();
    error = status == 0 ? 0 : errno;
  }
  Refusal refusal = refusal_of_host_error(error);
  if (refusal == Refusal::none) note_made(target);
  return refusal;
}

Result<FileState> state_at(const std::string& path) {
  Walk walk;
  const std::pair<std::string, std::string> split = split_path(path);
  const std::string& name = split.second;
  Result<Directory*> holder = directory_at(split.first, walk);
  if (holder.refusal != Refusal::none) return refused<FileState>(holder.refusal, holder.at);
  struct stat status {};
  if (retrying([&] {
        return ::fstatat(holder.value->descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
      }) != 0) {
    return refused<FileState>(refusal_of_host_error(errno));
  }
  return {posix::state_of_status(status), Refusal::none};
}

Refusal remove_file(const std::string& path) {
  Walk walk;
  const std::pair<std::string, std::string> split = split_path(path);
  const std::string& name = split.second;
  Result<Directory*> holder = directory_at(split.first, walk);
  if (holder.refusal != Refusal::none) return holder.refusal;
  Refusal refusal = posix::refusal_unless(
      retrying([&] { return ::unlinkat(holder.value->descriptor, name.c_str(), 0); }));
  if (refusal == Refusal::none) note_removed(path);
  return refusal;
}

// The companions change their directory and make directories by path, as a shell does.

Refusal change_directory(const std::string& path) {
  return posix::refusal_unless(retrying([&] { return ::chdir(path.c_str()); }));
}

Refusal make_directory(const std::string& path) {
  if (retrying([&] { return ::mkdir(path.c_str(), 0777); }) == 0 || errno == EEXIST) {
    return Refusal::none;
  }
  return refusal_of_host_error(errno);
}

bool directory_takes_new_files(const std::string& path) {
  return ::access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
