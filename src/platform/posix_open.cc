// The POSIX host's opening of existing files: links followed only where they may be
// trusted, and what is no file to read or write refused before it is used.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/posix_walk.h"

namespace platform {

using posix::directories;
using posix::Directory;
using posix::directory_at;
using posix::found_by_lookup;
using posix::joined;
using posix::Reached;
using posix::refused;
using posix::retrying;
using posix::split_path;
using posix::waited_for_share;
using posix::Walk;

namespace {

// True when no user but the runner and root may make names in the directory: by its
// permission bits alone (`strictly`), or counting a group of the runner's own as its own.
bool written_by_runner_alone(const std::string& path, Walk& walk, bool strictly) {
  Result<Directory*> holder = directory_at(path, walk);
  struct stat status {};
  if (holder.refusal != Refusal::none ||
      retrying([&] { return ::fstat(holder.value->descriptor, &status); }) != 0 ||
      (status.st_uid != ::geteuid() && status.st_uid != 0)) {
    return false;
  }
  if (strictly) return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return !posix::others_may_write(status, holder.value->descriptor);
}

// True when this user may make files in the directory.
bool takes_new_files(const std::string& path, Walk& walk) {
  Result<Directory*> holder = directory_at(path, walk);
  return holder.refusal == Refusal::none &&
         ::faccessat(holder.value->descriptor, ".", W_OK | X_OK, AT_EACCESS) == 0;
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
  } else if (access != O_RDONLY && S_ISREG(status.st_mode) && status.st_nlink > 1 &&
             !place.by_kernel && !written_by_runner_alone(place.directory, walk, false) &&
             !takes_new_files(place.directory, walk)) {
    // Only writing in place would reach it, and another user may have linked it in.
    refusal = Refusal::linked_elsewhere;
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
  file.replaceable =
      S_ISREG(status.st_mode) && !place.by_kernel &&
      (status.st_nlink <= 1 || !written_by_runner_alone(place.directory, walk, true));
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

}  // namespace

Result<OpenFile> open_for_reading(const std::string& path) { return open_existing(path, O_RDONLY); }

Result<OpenFile> open_for_writing(const std::string& path) { return open_existing(path, O_WRONLY); }

// Every file that open_checked opens comes with its owner, group and modes looked at.
FileModel model_of(const OpenFile& file) {
  FileModel model = file.looked_at;
  if (model.known) model.access_list = posix::access_list_of(static_cast<int>(file.handle));
  return model;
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

}  // namespace platform
