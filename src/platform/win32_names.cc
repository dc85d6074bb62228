// The Windows host's names: UTF-16 and UTF-8, the OEM code page of DOS names and of the
// command line, and the reserved device names.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

// The host's names are UTF-16. Inside the program a host name or path is kept in UTF-8, which
// holds every one of them; only a DOS name (the command line's, a component matched by the
// 8.3 rule) is in the OEM code page, as a DOS program sees it.
std::wstring win32::from_code_page(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  int size =
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                      size);
  return text;
}

std::string win32::to_code_page(UINT code_page, std::wstring_view text, bool* lost,
                                const char* missing) {
  if (text.empty()) return std::string();
  BOOL used_default = FALSE;
  DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* report = code_page == CP_UTF8 ? nullptr : &used_default;
  int size = WideCharToMultiByte(code_page, flags, text.data(), static_cast<int>(text.size()),
                                 nullptr, 0, code_page == CP_UTF8 ? nullptr : missing, report);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(code_page, flags, text.data(), static_cast<int>(text.size()), bytes.data(),
                      size, code_page == CP_UTF8 ? nullptr : missing, report);
  if (lost != nullptr) *lost = used_default != FALSE;
  return bytes;
}

std::wstring win32::wide(const std::string& host) {
  std::wstring path = from_code_page(CP_UTF8, host);
  if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  if (path.size() >= 3 && path[1] == L':') return L"\\\\?\\" + path;
  return path;
}

std::string win32::narrow(std::wstring_view text) { return to_code_page(CP_UTF8, text); }

std::string win32::with_separator(const std::string& directory) {
  return directory + (!directory.empty() && directory.back() == '\\' ? "" : "\\");
}

// The device that the host reserves a name for in every directory (CON, NUL, PRN, AUX, COM1
// to COM9, LPT1 to LPT9, with any extension), by the name's last component; empty for a file.
std::string win32::device_of(std::string_view path) {
  std::size_t slash = path.find_last_of("\\/");
  std::string name(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ')
    name.pop_back();  // "NUL .TXT" is NUL too
  for (char& byte : name) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  if (name == "CON" || name == "NUL" || name == "PRN" || name == "AUX") return name;
  bool port = name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
              name[3] >= '1' && name[3] <= '9';
  return port ? name : std::string();
}

bool win32::is_reserved_device(const std::string& path) { return !device_of(path).empty(); }

namespace {

// The characters of the command line that the OEM code page has no form for, each with the
// control byte that stands for it in the DOS name (a byte that no name may hold, so that the
// name fails as a bad file name instead of reaching a look-alike). The failure then shows the
// character itself.
std::vector<std::pair<char, std::string>> stand_ins;

// The OEM byte of one character (or a pair of halves), or empty when it has none of its own.
std::string oem_form(std::wstring_view character) {
  bool lost = false;
  std::string bytes = to_code_page(CP_OEMCP, character, &lost, "?");
  return lost ? std::string() : bytes;
}

}  // namespace

std::string command_tail(int, char**) {
  // The text after the program's name, as the host hands it over, in the OEM code page.
  std::wstring line = GetCommandLineW();
  std::size_t next = 0;
  if (!line.empty() && line[0] == L'"') {
    next = line.find(L'"', 1);
    next = next == std::wstring::npos ? line.size() : next + 1;
  } else {
    while (next < line.size() && line[next] != L' ' && line[next] != L'\t')
      ++next;
  }
  std::wstring_view tail = std::wstring_view(line).substr(next);
  std::string bytes;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    std::size_t length = tail[i] >= 0xD800 && tail[i] <= 0xDBFF && i + 1 < tail.size() ? 2 : 1;
    std::wstring_view character = tail.substr(i, length);
    i += length - 1;
    std::string oem = length == 1 ? oem_form(character) : std::string();
    if (!oem.empty()) {
      bytes += oem;
      continue;
    }
    std::string typed = narrow(character);
    auto known = std::find_if(stand_ins.begin(), stand_ins.end(),
                              [&](const auto& stand_in) { return stand_in.second == typed; });
    if (known != stand_ins.end()) {
      bytes += known->first;
      continue;
    }
    // The next control byte that the command line itself does not hold; past the last, the
    // first stands for every further character.
    char byte = 0x01;
    for (wchar_t candidate = 0x01; candidate < 0x20; ++candidate) {
      bool taken = tail.find(candidate) != std::wstring_view::npos ||
                   std::any_of(stand_ins.begin(), stand_ins.end(), [&](const auto& stand_in) {
                     return stand_in.first == static_cast<char>(candidate);
                   });
      if (!taken) {
        byte = static_cast<char>(candidate);
        stand_ins.emplace_back(byte, typed);
        break;
      }
    }
    bytes += byte;
  }
  return bytes;
}

std::string dos_form_of(const std::string& host_name) {
  bool lost = false;
  std::string dos = to_code_page(CP_OEMCP, from_code_page(CP_UTF8, host_name), &lost, "?");
  return lost ? std::string() : dos;
}

std::string host_form_of(const std::string& dos_name) {
  // A byte that stands for a character of the command line is that character again.
  std::string host;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dos_name.size(); ++i) {
    auto stand_in = i == dos_name.size()
                        ? stand_ins.end()
                        : std::find_if(stand_ins.begin(), stand_ins.end(), [&](const auto& known) {
                            return known.first == dos_name[i];
                          });
    if (i < dos_name.size() && stand_in == stand_ins.end()) continue;
    host += narrow(from_code_page(CP_OEMCP, std::string_view(dos_name).substr(start, i - start)));
    if (stand_in != stand_ins.end()) host += stand_in->second;
    start = i + 1;
  }
  return host;
}

std::string reserved_device(const std::string& file_name) { return device_of(file_name); }

}  // namespace platform
