// Looking names up on the Windows host, by path, and listing its directories.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

Result<Entry> look_up(const std::string& directory, const std::string& name) {
  std::string path = with_separator(directory) + name;
  if (is_reserved_device(path)) {
    // The device answers to every spelling of its name.
    std::string spelling = name;
    for (char& byte : spelling)
      if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    return {Entry{spelling, EntryKind::other, false}, Refusal::none};
  }
  WIN32_FIND_DATAW found;
  HANDLE search = INVALID_HANDLE_VALUE;
  DWORD error = settled(
      Holdup::sharing_violation,
      [&] {
        search = FindFirstFileW(wide(path).c_str(), &found);
        return search != INVALID_HANDLE_VALUE;
      },
      [](DWORD refusal) { return refusal == ERROR_SHARING_VIOLATION; });
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  if (error != ERROR_SUCCESS) return {{}, refusal_of_host_error(static_cast<int>(error))};
  FindClose(search);
  // The host resolves its own links when a file is opened.
  EntryKind kind =
      (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::directory : EntryKind::file;
  return {Entry{narrow(found.cFileName), kind, false}, Refusal::none};
}

void forget_directories() {}  // names are looked up by path each time

Result<std::vector<std::string>> directory_entries(const std::string& path) {
  Result<std::vector<std::string>> names;
  WIN32_FIND_DATAW found;
  std::wstring pattern = wide(path);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    names.refusal = last_refusal();
    if (names.refusal == Refusal::not_found) names.refusal = Refusal::none;  // an empty directory
    return names;
  }
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.value.push_back(narrow(name));
  } while (FindNextFileW(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) names.refusal = last_refusal();
  FindClose(search);
  return names;
}

// A lookup here waits out another run's replacement itself.
bool look_again(const std::string&, int&) { return false; }

}  // namespace platform
