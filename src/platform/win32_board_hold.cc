// The Windows host's part of a companion's change to a board: no hold on the board's directory
// (the host locks files, not directories, and tavok-list is run by one sysop at a time there),
// and a file's move to a name that no file has.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

namespace platform {

using namespace win32;

Result<Handle> hold_directory(const std::string&, double) { return {-1, Refusal::none}; }

void release_directory(Handle) {}

Result<bool> move_to_new_name(const std::string& source, const std::string& target) {
  // Without MOVEFILE_REPLACE_EXISTING the host refuses a name that a file has.
  if (MoveFileExW(wide(source).c_str(), wide(target).c_str(), MOVEFILE_WRITE_THROUGH))
    return {true, Refusal::none};
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return {false, Refusal::none};
  return {false, last_refusal()};
}

}  // namespace platform
