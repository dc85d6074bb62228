// Making and entering directories on the Windows host, for the companion programs.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

Refusal change_directory(const std::string& path) {
  return SetCurrentDirectoryW(wide(path).c_str()) ? Refusal::none : last_refusal();
}

Refusal make_directory(const std::string& path) {
  if (CreateDirectoryW(wide(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
    return Refusal::none;
  }
  return last_refusal();
}

bool directory_takes_new_files(const std::string& path) {
  DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_READONLY);
}

Refusal make_directories(const std::string& path, std::string& refused) {
  // Past the root: a drive ("C:\\"), a share ("\\\\server\\share\\") or a long path's prefix.
  auto is_separator = [](char byte) { return byte == '\\' || byte == '/'; };
  std::size_t start = path.rfind("\\\\?\\", 0) == 0 ? 4 : 0;
  if (path.size() >= start + 2 && path[start + 1] == ':') {
    start += 2;
  } else if (start == 0 && path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    start = 2;
    for (int part = 0; part < 2 && start < path.size(); ++part) {
      while (start < path.size() && !is_separator(path[start]))
        ++start;
      if (part == 0) ++start;
    }
  }
  for (std::size_t end = start; end <= path.size(); ++end) {
    if (end < path.size() && !is_separator(path[end])) continue;
    if (end > start && !is_separator(path[end - 1])) {
      std::string directory = path.substr(0, end);
      Refusal refusal = make_directory(directory);
      if (refusal != Refusal::none) {
        refused = directory;
        return refusal;
      }
    }
  }
  return Refusal::none;
}

}  // namespace platform
