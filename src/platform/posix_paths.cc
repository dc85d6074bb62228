// The POSIX host's paths as DOS names see them: one drive, C:, whose root is the root
// directory, and names that are bytes.

#include <string>
#include <vector>

#include "platform/posix_host.h"

namespace platform {

// There is one drive, C:, and its root is the root directory.
char current_drive() { return 'C'; }

bool drive_exists(char drive) { return drive == 'C'; }

HostDirectory split_host_directory(const std::string& path) {
  HostDirectory split;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) split.components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return split;
}

// Names are bytes on this host, as they are to a DOS program.
std::string dos_form_of(const std::string& host_name) { return host_name; }

std::string host_form_of(const std::string& dos_name) { return dos_name; }

std::string host_path(char, const std::vector<std::string>& components) {
  if (components.empty()) return "/";
  std::size_t length = 0;
  for (const std::string& component : components)
    length += 1 + component.size();
  std::string path;
  path.reserve(length);
  for (const std::string& component : components) {
    path += '/';
    path += component;
  }
  return path;
}

std::string port_path(bool serial, int number) { return posix::port_device(serial, number); }

}  // namespace platform
