// The Windows host's drives and paths: the working directory, drive letters and network shares.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

// The working directory as the host has it, however long.
std::wstring win32::working_directory() {
  // Room for MAX_PATH characters and the terminator; a longer directory goes round the loop again.
  std::wstring directory(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
    if (length == 0) return std::wstring();
    // A length below the buffer's size means success and leaves out the terminator. Otherwise
    // nothing was stored and the length is the size to ask for, so the call is made again.
    if (length < directory.size()) {
      directory.resize(length);
      return directory;
    }
    directory.resize(length + 1);  // the length it needs, its end included
  }
}

char current_drive() {
  std::wstring directory = working_directory();
  if (directory.size() >= 2 && directory[1] == L':') {
    wchar_t letter = directory[0];
    // Only a to z are folded, so "d:\x" gives 'D' (100 - 97 + 65 = 68). drive_exists accepts
    // capitals alone.
    return static_cast<char>(letter >= L'a' && letter <= L'z' ? letter - L'a' + L'A' : letter);
  }
  // A network share (\\server\share\...) is a drive of its own, named by this byte.
  return split_host_directory(narrow(directory)).root.empty() ? '?' : network_drive;
}

bool drive_exists(char drive) {
  // The network drive has no bit in the host's drive mask; it exists only while the working
  // directory is on a share.
  if (drive == network_drive) return current_drive() == network_drive;
  if (drive < 'A' || drive > 'Z') return false;
  // Bit 0 stands for A, so 'D' is tested by shifting 3 places. The range check above keeps the
  // shift between 0 and 25.
  return (GetLogicalDrives() >> (drive - 'A')) & 1;
}

HostDirectory split_host_directory(const std::string& path) {
  HostDirectory split;
  std::string rest = path;
  // "\\?\UNC\srv\pub" becomes "\\srv\pub". This has to come before the shorter prefix is cut,
  // which would leave "UNC\srv\pub" with no root to find.
  if (rest.rfind("\\\\?\\UNC\\", 0) == 0) rest = "\\\\" + rest.substr(8);
  if (rest.rfind("\\\\?\\", 0) == 0) rest = rest.substr(4);
  std::size_t start = 0;
  if (rest.rfind("\\\\", 0) == 0) {
    // \\server\share is the root of a network drive.
    std::size_t server_end = rest.find('\\', 2);
    // A server without a share gives an empty root and no components.
    if (server_end == std::string::npos) return split;
    std::size_t share_end = rest.find('\\', server_end + 1);
    if (share_end == std::string::npos) share_end = rest.size();
    split.root = rest.substr(0, share_end);
    // For "\\srv\pub\a" the root is the first 9 characters and the components start at 10. With
    // nothing after the share, start lies past the end and the loop below does not run.
    start = share_end + 1;
  } else if (rest.size() >= 2 && rest[1] == ':') {
    split.root = rest.substr(0, 2);
    // Takes the character after the colon to be a separator, so the path must be absolute.
    start = 3;
  }
  while (start < rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    // Doubled and trailing separators give no empty components.
    if (end > start) split.components.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return split;
}

Result<std::vector<std::string>> current_directory(char drive) {
  std::wstring full;
  if (drive == network_drive) {
    full = working_directory();
  } else {
    // "D:" alone names the current directory of drive D.
    wchar_t relative[3] = {static_cast<wchar_t>(drive), L':', L'\0'};
    full.resize(MAX_PATH + 1);
    for (;;) {
      DWORD length =
          GetFullPathNameW(relative, static_cast<DWORD>(full.size()), full.data(), nullptr);
      if (length == 0) return {{}, last_refusal()};
      if (length < full.size()) {
        full.resize(length);
        break;
      }
      full.resize(length + 1);
    }
  }
  // Only the network branch can arrive here empty, since the loop above ends with a length above
  // zero.
  if (full.empty()) return {{}, last_refusal()};
  return {split_host_directory(narrow(full)).components, Refusal::none};
}

// Drive 'D' with A and B gives "D:\A\B", and with no components "D:\". For the network drive the
// root comes from the working directory at the time of the call.
std::string host_path(char drive, const std::vector<std::string>& components) {
  std::string path = drive == network_drive
                         ? split_host_directory(narrow(working_directory())).root + "\\"
                         : std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) path += '\\';
    path += components[i];
  }
  return path;
}

std::string port_path(bool serial, int number) {
  // The "\\.\" prefix reaches ports from COM10 up, which the host does not know by their bare
  // names.
  return std::string("\\\\.\\") + (serial ? "COM" : "LPT") + std::to_string(number);
}

}  // namespace platform
