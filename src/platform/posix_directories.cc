// The POSIX host's directories for the companion programs: changing to one, making them,
// asking whether one takes new files. Each is walked from directory descriptors by the same
// walk and link rule as the files a run opens, so that a link of another user on the way
// leads them nowhere.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix_walk.h"

namespace platform {

using posix::Directory;
using posix::directory_at;
using posix::retrying;
using posix::split_path;
using posix::Walk;

namespace {

// The directories of a path from its top down ("a", "a/b" or "/a", "/a/b"), empty and "."
// components left out; none for the current directory or the root.
std::vector<std::string> directories_down(const std::string& path) {
  std::vector<std::string> down;
  std::string reached = path.starts_with('/') ? "/" : "";
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!reached.empty() && reached != "/") reached += '/';
      reached += part;
      down.push_back(reached);
    }
    start = end + 1;
  }
  return down;
}

// The path as the walk keys its directories.
std::string walked_form(const std::string& path) {
  std::vector<std::string> down = directories_down(path);
  if (!down.empty()) return down.back();
  return path.starts_with('/') ? "/" : ".";
}

// Makes the last directory of `path` where it is missing, in its parent reached by the walk.
// An entry already there is no refusal: one that is no directory is refused where the walk
// next goes through it.
Refusal made_directory(const std::string& path, Walk& walk) {
  Result<Directory*> there = directory_at(path, walk);
  if (there.refusal != Refusal::path_not_found || !there.at.empty()) return there.refusal;
  std::pair<std::string, std::string> parent_and_name = split_path(path);
  const std::string& name = parent_and_name.second;
  Result<Directory*> holder = directory_at(parent_and_name.first, walk);
  if (holder.refusal != Refusal::none) return holder.refusal;
  if (retrying([&] { return ::mkdirat(holder.value->descriptor, name.c_str(), 0777); }) == 0 ||
      errno == EEXIST) {
    return Refusal::none;
  }
  return refusal_of_host_error(errno);
}

}  // namespace

Refusal change_directory(const std::string& path) {
  Walk walk;
  Result<Directory*> there = directory_at(walked_form(path), walk);
  if (there.refusal == Refusal::path_not_found && there.at.empty()) return Refusal::not_found;
  if (there.refusal != Refusal::none) return there.refusal;
  if (retrying([&] { return ::fchdir(there.value->descriptor); }) != 0) {
    return refusal_of_host_error(errno);
  }
  // The directories kept so far were reached from the directory left.
  forget_directories();
  return Refusal::none;
}

Refusal make_directory(const std::string& path) {
  Walk walk;
  return made_directory(walked_form(path), walk);
}

bool directory_takes_new_files(const std::string& path) {
  Walk walk;
  Result<Directory*> there = directory_at(walked_form(path), walk);
  return there.refusal == Refusal::none &&
         ::faccessat(there.value->descriptor, ".", W_OK | X_OK, 0) == 0;
}

Refusal make_directories(const std::string& path, std::string& refused) {
  Walk walk;
  for (const std::string& directory : directories_down(path)) {
    Refusal refusal = made_directory(directory, walk);
    if (refusal != Refusal::none) {
      refused = directory;
      return refusal;
    }
  }
  return Refusal::none;
}

}  // namespace platform
