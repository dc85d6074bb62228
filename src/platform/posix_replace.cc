// The POSIX host's replacement of files: new files made beside the old under names of their
// own with the old one's attributes, renamed into place in one step; files made empty and
// removed; the sweep of the new files that killed runs left.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/posix_walk.h"
#include "platform/replacement_policy.h"
#include "shared/temporary_names.h"

namespace platform {

using posix::Directory;
using posix::directory_at;
using posix::joined;
using posix::Named;
using posix::note_made;
using posix::note_removed;
using posix::Reached;
using posix::refused;
using posix::retrying;
using posix::split_path;
using posix::waited_for_share;
using posix::Walk;

namespace {

// True when the directory holds a file of the name.
bool still_there(int directory, const std::string& name) {
  struct stat status {};
  return retrying([&] {
           return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
         }) == 0 &&
         S_ISREG(status.st_mode);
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
  static const SweepRules rules{own_host(), 1};
  SweepCalls calls;
  calls.now = [] { return static_cast<long long>(std::time(nullptr)); };
  calls.list = [&](const auto& take) {
    // The names stream past: only those to be removed are kept (a signal that breaks the
    // reading ends it; the next sweep finds the rest).
    bool at_start = !directory.read;
    directory.read = true;
    posix::read_directory(directory.descriptor, at_start, [&](const char* name, posix::Listed) {
      take(name, [&]() -> std::optional<long long> {
        struct stat status {};
        if (retrying([&] {
              return ::fstatat(directory.descriptor, name, &status, AT_SYMLINK_NOFOLLOW);
            }) != 0 ||
            !S_ISREG(status.st_mode)) {
          return std::nullopt;
        }
        return static_cast<long long>(status.st_mtime);
      });
    });
  };
  calls.gone = [](unsigned long process) {
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
  };
  calls.remove = [&](const std::string& name) {
    if (::unlinkat(directory.descriptor, name.c_str(), 0) == 0) note_removed(joined(path, name));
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
  if (refusal == Refusal::none) {
    note_removed(source);
    note_made(target);
  }
  return refusal;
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

}  // namespace platform
