// The POSIX host's directories for the companion programs: changing to one, making them.

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix_host.h"

namespace platform {

using posix::retrying;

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

Refusal make_directories(const std::string& path, std::string& refused) {
  // Each directory from the top down, the path itself last.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string directory = path.substr(0, end);
    if (!directory.empty() && directory.back() != '/') {
      Refusal refusal = make_directory(directory);
      if (refusal != Refusal::none) {
        refused = directory;
        return refusal;
      }
    }
    if (end == std::string::npos) return Refusal::none;
  }
}

}  // namespace platform
