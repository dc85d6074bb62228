// The POSIX host's change of identity: a run of root in another user's directory takes on
// that user, its groups as the host's own account files give them.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix_host.h"

namespace platform {

using posix::retrying;

namespace {

// The fields of a line of /etc/passwd or /etc/group.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1) {
    fields.push_back(line.substr(start, colon - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The lines of a small system file (/etc/passwd, /etc/group), or none where it cannot be read.
std::vector<std::string> lines_of_system_file(const char* path) {
  std::vector<std::string> lines;
  std::string bytes = posix::system_file(path);
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(bytes.substr(start, end - start));
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// A user's primary group and the groups that list the user as a member, as the host's own
// files give them (read directly: a statically linked program has no name service modules).
// A user without an entry has `fallback` as its one group.
std::vector<gid_t> groups_of(uid_t user, gid_t fallback) {
  std::vector<gid_t> groups{fallback};
  std::string name;
  for (const std::string& line : lines_of_system_file("/etc/passwd")) {
    std::vector<std::string> fields = fields_of(line);
    if (fields.size() >= 4 && fields[2] == std::to_string(user)) {
      name = fields[0];
      groups[0] = static_cast<gid_t>(std::strtoul(fields[3].c_str(), nullptr, 10));
      break;
    }
  }
  if (name.empty()) return groups;
  for (const std::string& line : lines_of_system_file("/etc/group")) {
    std::vector<std::string> fields = fields_of(line);
    if (fields.size() < 4) continue;
    std::string members = "," + fields[3] + ",";
    if (members.find("," + name + ",") != std::string::npos) {
      groups.push_back(static_cast<gid_t>(std::strtoul(fields[2].c_str(), nullptr, 10)));
    }
  }
  return groups;
}

// The user a run of root took on, or root's own 0 where it took on none.
uid_t taken_on = 0;

}  // namespace

bool posix::group_of_runner_alone(gid_t group) {
  const std::string runner = std::to_string(::geteuid());
  const std::string wanted = std::to_string(group);
  std::string runner_name;
  for (const std::string& line : lines_of_system_file("/etc/passwd")) {
    std::vector<std::string> fields = fields_of(line);
    if (fields.size() < 4) continue;
    if (fields[2] == runner) {
      runner_name = fields[0];
    } else if (fields[3] == wanted) {
      return false;  // another user's own group
    }
  }
  if (runner_name.empty()) return false;
  for (const std::string& line : lines_of_system_file("/etc/group")) {
    std::vector<std::string> fields = fields_of(line);
    if (fields.size() < 4 || fields[2] != wanted) continue;
    for (std::size_t start = 0; start <= fields[3].size();) {
      std::size_t end = std::min(fields[3].find(',', start), fields[3].size());
      std::string member = fields[3].substr(start, end - start);
      if (!member.empty() && member != runner_name) return false;
      start = end + 1;
    }
  }
  return true;
}

std::string board_user_taken_on() {
  if (taken_on == 0) return "";
  for (const std::string& line : lines_of_system_file("/etc/passwd")) {
    std::vector<std::string> fields = fields_of(line);
    if (fields.size() >= 3 && fields[2] == std::to_string(taken_on)) return fields[0];
  }
  return "number " + std::to_string(taken_on);
}

Refusal act_as_owner_of_current_directory() {
  if (::geteuid() != 0) return Refusal::none;
  // Another user's FUSE server would say who owns the directory, and might never answer.
  std::uint64_t mount = posix::mount_of(AT_FDCWD, ".");
  if (mount != 0 && mount != posix::mount_of(AT_FDCWD, "/") &&
      posix::mounted_by_another_user(mount)) {
    return Refusal::foreign_mount;
  }
  struct stat here {};
  if (retrying([&] { return ::stat(".", &here); }) != 0) return refusal_of_host_error(errno);
  if (here.st_uid == 0) return Refusal::none;  // a board of root's own
  std::vector<gid_t> groups = groups_of(here.st_uid, here.st_gid);
  gid_t group = groups.front();
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 ||
      ::setuid(here.st_uid) != 0) {
    return Refusal::access_denied;
  }
  // For good: root cannot be taken back.
  bool for_good = ::setuid(0) != 0 && ::getuid() == here.st_uid && ::geteuid() == here.st_uid &&
                  ::getgid() == group && ::getegid() == group;
  if (!for_good) return Refusal::access_denied;
  taken_on = here.st_uid;
  return Refusal::none;
}

}  // namespace platform
