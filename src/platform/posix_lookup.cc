// The POSIX host's lookups: a directory's names listed once a run and kept true, the entry a
// name reaches, the current directory.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/posix_walk.h"
#include "platform/replacement_policy.h"

namespace platform {

namespace posix {

namespace {

// Lets go of what a look at a name said: the run has changed the name.
void forget_look(Directory& directory, const std::string& name) {
  std::vector<Looked>& looks = directory.looks;
  looks.erase(std::remove_if(looks.begin(), looks.end(),
                             [&](const Looked& look) { return look.name == name; }),
              looks.end());
}

}  // namespace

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

void note_made(const std::string& path) {
  const std::pair<std::string, std::string> split = split_path(path);
  const std::string& name = split.second;
  auto found = directories.find(split.first);
  if (found == directories.end()) return;
  forget_look(found->second, name);
  if (!found->second.listed) return;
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
  forget_look(found->second, name);
}

bool found_by_lookup(const std::string& directory, const std::string& name) {
  auto found = directories.find(directory);
  if (found == directories.end()) return false;
  if (found->second.asked_apart) return true;
  const std::vector<Looked>& looks = found->second.looks;
  if (std::any_of(looks.begin(), looks.end(),
                  [&](const Looked& look) { return look.found && look.name == name; })) {
    return true;
  }
  if (!found->second.listed) return false;
  const std::vector<Named>& entries = found->second.entries;
  return std::any_of(entries.begin(), entries.end(),
                     [&](const Named& entry) { return entry.name == name; });
}

uid_t owner_of(Directory& directory) {
  if (!directory.owner_known) {
    struct stat status {};
    // Unknown, it is taken for root's: the entries' own owners then decide.
    if (retrying([&] { return ::fstat(directory.descriptor, &status); }) == 0) {
      directory.owner = status.st_uid;
    }
    directory.owner_known = true;
  }
  return directory.owner;
}

}  // namespace posix

using posix::directories;
using posix::Directory;
using posix::directory_at;
using posix::Listed;
using posix::Named;
using posix::refused;
using posix::retrying;
using posix::split_path;
using posix::waited_for_share;
using posix::Walk;

namespace {

Listed type_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return Listed::directory;
  if (S_ISREG(mode)) return Listed::file;
  if (S_ISLNK(mode)) return Listed::link;
  return Listed::other;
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
  for (;;) {
    // getcwd fails with a null pointer; as -1 the loop of every other call takes it.
    if (retrying([&] { return ::getcwd(buffer.data(), buffer.size()) == nullptr ? -1 : 0; }) == 0) {
      break;
    }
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
  // One look at the name itself, kept until the run changes the name: the directory is
  // listed only where a caller asks for its names (a file system may hold many, and on a
  // network a listing costs round trips).
  auto kept = std::find_if(found.looks.begin(), found.looks.end(),
                           [&](const posix::Looked& look) { return look.name == name; });
  if (kept == found.looks.end() || found.asked_apart) {
    posix::Looked look{name, false, {}};
    if (retrying([&] {
          return ::fstatat(found.descriptor, name.c_str(), &look.status, AT_SYMLINK_NOFOLLOW);
        }) == 0) {
      look.found = true;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      return refused<Entry>(refusal_of_host_error(errno));
    }
    if (kept != found.looks.end()) found.looks.erase(kept);
    found.looks.push_back(std::move(look));
    kept = found.looks.end() - 1;
  }
  if (!kept->found) return {};
  const struct stat& status = kept->status;
  Listed type = type_of_mode(status.st_mode);
  Entry entry{name, EntryKind::other, type == Listed::link};
  if (type == Listed::directory) entry.kind = EntryKind::directory;
  if (type == Listed::file) entry.kind = EntryKind::file;
  entry.trusted_owner =
      status.st_uid == ::geteuid() || status.st_uid == 0 || status.st_uid == posix::owner_of(found);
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

}  // namespace platform
