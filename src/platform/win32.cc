// The Windows host, on the Win32 API: real drives, the console, and the host's own errors.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>  // after windows.h, which it needs

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/replacement_policy.h"
#include "platform/settling.h"
#include "shared/temporary_names.h"

namespace platform {
namespace {

// Files are opened in every sharing mode, deleting included, so that overlapping runs can each
// put a new file in an old one's place.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool input_console = false;
bool output_console = false;

// The break keys are ignored from the start of the run to its end.
BOOL WINAPI ignore_break(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

bool is_console(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

// The host's names are UTF-16. Inside the program a host name or path is kept in UTF-8, which
// holds every one of them; only a DOS name (the command line's, a component matched by the
// 8.3 rule) is in the OEM code page, as a DOS program sees it.
std::wstring from_code_page(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  int size =
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                      size);
  return text;
}

// The text in a code page; `lost` says whether a character had no form of its own there (no
// look-alike is put in its place: it becomes `missing`).
std::string to_code_page(UINT code_page, std::wstring_view text, bool* lost = nullptr,
                         const char* missing = nullptr) {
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

// A host path for the host's calls: UTF-16, with the prefix that lifts the 260-character
// limit where the path is longer.
std::wstring wide(const std::string& host) {
  std::wstring path = from_code_page(CP_UTF8, host);
  if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  if (path.size() >= 3 && path[1] == L':') return L"\\\\?\\" + path;
  return path;
}

std::string narrow(std::wstring_view text) { return to_code_page(CP_UTF8, text); }

// A directory path ready for a name to be put after it.
std::string with_separator(const std::string& directory) {
  return directory + (!directory.empty() && directory.back() == '\\' ? "" : "\\");
}

// The working directory as the host has it, however long.
std::wstring working_directory() {
  std::wstring directory(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
    if (length == 0) return std::wstring();
    if (length < directory.size()) {
      directory.resize(length);
      return directory;
    }
    directory.resize(length + 1);  // the length it needs, its end included
  }
}

Refusal last_refusal() { return refusal_of_host_error(static_cast<int>(GetLastError())); }

Handle as_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

HANDLE as_native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// Makes a request again while it meets a refusal that passes in a moment (another program
// holding the file for an instant): ERROR_SUCCESS, the refusal that does not pass, or
// ERROR_SHARING_VIOLATION for one that lasted.
template <typename Request, typename Passing>
DWORD settled(Request request, Passing passing) {
  for (int tries = 0;;) {
    if (request()) return ERROR_SUCCESS;
    DWORD error = GetLastError();
    if (!passing(error)) return error;
    if (!waited_out(Holdup::sharing_violation, tries, [](unsigned pause) { Sleep(pause); })) {
      return ERROR_SHARING_VIOLATION;
    }
  }
}

// True when a refusal to open or rename a file is another program holding it: a sharing
// conflict, a deletion pending, or access refused to a file that no read-only mark explains.
bool held_by_another(DWORD error, const std::wstring& path) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
      error == ERROR_DELETE_PENDING) {
    return true;
  }
  if (error != ERROR_ACCESS_DENIED) return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

// The device that the host reserves a name for in every directory (CON, NUL, PRN, AUX, COM1
// to COM9, LPT1 to LPT9, with any extension), by the name's last component; empty for a file.
std::string device_of(std::string_view path) {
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

bool is_reserved_device(const std::string& path) { return !device_of(path).empty(); }

// The last error code sorted as another refusal, for its words.
int last_other_error = 0;

}  // namespace

Refusal refusal_of_host_error(int error) {
  switch (error) {
    case ERROR_SUCCESS: return Refusal::none;
    case ERROR_FILE_NOT_FOUND: return Refusal::not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return Refusal::path_not_found;
    case ERROR_ACCESS_DENIED: return Refusal::access_denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_DELETE_PENDING: return Refusal::sharing_conflict;
    case ERROR_WRITE_PROTECT: return Refusal::read_only_media;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return Refusal::no_space;
    case ERROR_TOO_MANY_OPEN_FILES: return Refusal::too_many_open;
    case ERROR_NOT_READY: return Refusal::not_ready;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_SEEK: return Refusal::media_error;
    case ERROR_WRITE_FAULT: return Refusal::device_fault;
    case ERROR_OUT_OF_PAPER: return Refusal::out_of_paper;
    case ERROR_SEM_TIMEOUT: return Refusal::device_timeout;
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT: return Refusal::io_error;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME: return Refusal::name_too_long;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH: return Refusal::no_device;
    default: last_other_error = error; return Refusal::other;
  }
}

std::string words_of_other_refusal() {
  if (last_other_error == 0) return {};
  char words[512] = {};
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(last_other_error), 0, words, sizeof words, nullptr);
  std::string said(words, length);
  while (!said.empty() &&
         (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' || said.back() == '.'))
    said.pop_back();
  return (said.empty() ? "system error" : said) + " (error " + std::to_string(last_other_error) +
         ")";
}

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

void begin_run() {
  // A drive that is not ready fails the open (71) instead of holding an unattended run at a
  // dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  input_console = is_console(GetStdHandle(STD_INPUT_HANDLE));
  output_console = is_console(GetStdHandle(STD_OUTPUT_HANDLE));
  SetConsoleCtrlHandler(ignore_break, TRUE);
}

bool input_is_console() { return input_console; }

bool output_is_console() { return output_console; }

namespace {

// Writes bytes to a standard stream unchanged, as many as it takes; errors are ignored.
void write_all(DWORD stream, std::string_view bytes) {
  HANDLE handle = GetStdHandle(stream);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace

void write_output(std::string_view bytes) { write_all(STD_OUTPUT_HANDLE, bytes); }

void write_diagnostic(std::string_view line) {
  // The line is UTF-8: a console is handed its characters, anything else the bytes.
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(errors, &mode)) {
    std::wstring text = from_code_page(CP_UTF8, line);
    DWORD written = 0;
    WriteConsoleW(errors, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  write_all(STD_ERROR_HANDLE, line);
}

void set_console_colour(int foreground, int background) {
  // The console's text attributes are the text palette itself.
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE),
                          static_cast<WORD>((foreground & 15) | ((background & 15) << 4)));
}

void finish_console_colours() {
  // The console keeps the last colour set, as it always has.
}

void wait_for_key(int pause_milliseconds) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  bool have_mode = GetConsoleMode(input, &mode) != 0;
  // Ctrl-C is just a key while the run waits for one.
  if (have_mode) SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
  Sleep(static_cast<DWORD>(pause_milliseconds));
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &record, 1, &count)) break;
    if (count != 1 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    // Shift, Ctrl, Alt and the lock keys pressed alone are no key to a DOS program.
    switch (record.Event.KeyEvent.wVirtualKeyCode) {
      case VK_SHIFT:
      case VK_CONTROL:
      case VK_MENU:
      case VK_CAPITAL:
      case VK_NUMLOCK:
      case VK_SCROLL:
      case VK_LWIN:
      case VK_RWIN: continue;
      default: break;
    }
    break;
  }
  if (have_mode) SetConsoleMode(input, mode);
}

Refusal act_as_owner_of_current_directory() { return Refusal::none; }  // no root to leave

void end_process(int status) {
  SetConsoleCtrlHandler(ignore_break, FALSE);
  std::exit(status);
}

// The break keys are ignored for the whole run already; no other signal ends a process here.
void hold_ending_signals() {}

void release_ending_signals() {}

char current_drive() {
  std::wstring directory = working_directory();
  if (directory.size() >= 2 && directory[1] == L':') {
    wchar_t letter = directory[0];
    return static_cast<char>(letter >= L'a' && letter <= L'z' ? letter - L'a' + L'A' : letter);
  }
  // A network share (\\server\share\...) is a drive of its own, named by this byte.
  return split_host_directory(narrow(directory)).root.empty() ? '?' : network_drive;
}

bool drive_exists(char drive) {
  if (drive == network_drive) return current_drive() == network_drive;
  if (drive < 'A' || drive > 'Z') return false;
  return (GetLogicalDrives() >> (drive - 'A')) & 1;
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

HostDirectory split_host_directory(const std::string& path) {
  HostDirectory split;
  std::string rest = path;
  if (rest.rfind("\\\\?\\UNC\\", 0) == 0) rest = "\\\\" + rest.substr(8);
  if (rest.rfind("\\\\?\\", 0) == 0) rest = rest.substr(4);
  std::size_t start = 0;
  if (rest.rfind("\\\\", 0) == 0) {
    // \\server\share is the root of a network drive.
    std::size_t server_end = rest.find('\\', 2);
    if (server_end == std::string::npos) return split;
    std::size_t share_end = rest.find('\\', server_end + 1);
    if (share_end == std::string::npos) share_end = rest.size();
    split.root = rest.substr(0, share_end);
    start = share_end + 1;
  } else if (rest.size() >= 2 && rest[1] == ':') {
    split.root = rest.substr(0, 2);
    start = 3;
  }
  while (start < rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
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
  if (full.empty()) return {{}, last_refusal()};
  return {split_host_directory(narrow(full)).components, Refusal::none};
}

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

namespace {

// What an opened file turned out to be.
Result<OpenFile> described(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return {{}, last_refusal()};
  OpenFile file;
  file.handle = as_handle(handle);
  file.character_device = GetFileType(handle) == FILE_TYPE_CHAR;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information)) {
    file.replaceable = !(information.dwFileAttributes &
                         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                       information.nNumberOfLinks <= 1;
  }
  return {file, Refusal::none};
}

}  // namespace

namespace {

// The path that an open file really has, its links followed, as the host writes paths; the
// path it was opened by where the host cannot tell.
std::string final_path(HANDLE handle, const std::string& requested) {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return requested;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  std::string found = narrow(path);
  if (found.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + found.substr(8);
  if (found.rfind("\\\\?\\", 0) == 0) return found.substr(4);
  return found;
}

// True when two host paths name one place, letters compared without regard to case.
bool same_path(const std::string& one, const std::string& other) {
  return CompareStringOrdinal(wide(one).c_str(), -1, wide(other).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// True when a reparse point (a symbolic link or a junction) belongs to the user running the
// program, to the system or to the Administrators: no one else may lead a run elsewhere.
bool trusted_reparse_point(const std::wstring& path) {
  HANDLE point = CreateFileW(path.c_str(), READ_CONTROL, share_all, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (point == INVALID_HANDLE_VALUE) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  bool trusted = false;
  if (GetSecurityInfo(point, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) == ERROR_SUCCESS) {
    trusted = IsWellKnownSid(owner, WinLocalSystemSid) ||
              IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
    HANDLE token = nullptr;
    if (!trusted && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      alignas(TOKEN_USER) char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
      DWORD size = 0;
      if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        trusted = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
      }
      CloseHandle(token);
    }
    LocalFree(descriptor);
  }
  CloseHandle(point);
  return trusted;
}

// What the reparse points on the way to a path are: whether there is any, and whether each
// may be followed.
struct LinksOnTheWay {
  bool any = false;
  bool trusted = true;
};

LinksOnTheWay links_on_the_way(const std::string& path) {
  LinksOnTheWay links;
  HostDirectory split = split_host_directory(path);
  std::string prefix = split.root;
  for (const std::string& component : split.components) {
    prefix += "\\" + component;
    std::wstring name = wide(prefix);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    links.any = true;
    links.trusted = links.trusted && trusted_reparse_point(name);
  }
  return links;
}

// Opens a file that was just found. Another program holding it for a moment is waited out; a
// conflict that lasts is reported as one (70), not as a missing or forbidden file. The host
// follows links itself: where it did, each on the way must be trusted, and the file's path is
// where it really lies, so that replacing it keeps the link and replaces its target.
Result<OpenFile> open_found(const std::string& path, DWORD access) {
  std::wstring name = wide(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = settled(
      [&] {
        handle = CreateFileW(name.c_str(), access, share_all, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      },
      [&](DWORD refusal) { return held_by_another(refusal, name); });
  if (error == ERROR_ACCESS_DENIED) {
    // The host refuses to open a directory as a file as it refuses a forbidden file.
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return {{}, Refusal::is_directory};
  }
  // CON in a process without a console has no console to reach.
  if (error == ERROR_INVALID_HANDLE && is_reserved_device(path)) return {{}, Refusal::no_device};
  if (error != ERROR_SUCCESS) return {{}, refusal_of_host_error(static_cast<int>(error))};
  std::string where = GetFileType(handle) == FILE_TYPE_DISK ? final_path(handle, path) : path;
  if (!same_path(where, path)) {
    LinksOnTheWay links = links_on_the_way(path);
    if (!links.trusted) {
      CloseHandle(handle);
      return {{}, Refusal::untrusted_link};
    }
    // A mapped or substituted drive names the same folder under another root: no link was
    // followed, and the path keeps the drive it was given.
    if (!links.any && !same_path(split_host_directory(where).root, split_host_directory(path).root))
      where = path;
  }
  Result<OpenFile> opened = described(handle);
  opened.value.path = where;
  return opened;
}

}  // namespace

Result<OpenFile> open_for_reading(const std::string& path) {
  return open_found(path, GENERIC_READ);
}

Result<OpenFile> open_for_writing(const std::string& path) {
  return open_found(path, GENERIC_WRITE);
}

namespace {

// Earlier builds moved the old file aside to a name of its own first; a run killed between
// their two renames left the old file only under that name.

// This host's name, as it stands in the names of new files.
const std::string& own_host() {
  static const std::string host = [] {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return host_for_names(GetComputerNameW(name, &size) ? narrow(std::wstring_view(name, size))
                                                        : "");
  }();
  return host;
}

// True when the process of this number has ended.
bool process_gone(unsigned long number) {
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
  if (process == nullptr) return true;
  DWORD status = 0;
  bool ended = GetExitCodeProcess(process, &status) && status != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

// Calls `visit` with each name in a directory that looks like one of this host's new files,
// and what the search found of it.
template <typename Visit>
void for_each_temporary(const std::string& directory, Visit visit) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(
      wide(with_separator(directory) + temporary_name_pattern(own_host())).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    visit(narrow(found.cFileName), found);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A time of the host's files and clock, in its 100 ns ticks.
long long ticks_of(const FILETIME& time) {
  return static_cast<long long>(ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart);
}

// Removes the new files that killed runs on this host left in a directory. Its files are dated
// in 100 ns ticks, and an earlier build's data backups stay.
void remove_stale_temporaries(const std::string& directory) {
  static const SweepRules rules{own_host(), 10000000, true};
  SweepCalls calls;
  calls.now = [] {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ticks_of(now);
  };
  calls.list = [&](const auto& take) {
    for_each_temporary(directory, [&](const std::string& name, const WIN32_FIND_DATAW& found) {
      take(name, [&]() -> std::optional<long long> { return ticks_of(found.ftLastWriteTime); });
    });
  };
  calls.gone = process_gone;
  calls.remove = [&](const std::string& name) {
    DeleteFileW(wide(with_separator(directory) + name).c_str());
  };
  sweep_stale_temporaries(directory, rules, calls);
}

// The attributes that a file keeps when another takes its place.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// True when an access list holds something that a new file in the same directory would not
// get by itself: it takes nothing from the directory, or it has entries of its own. A list
// that the host made up for a file system without them (no inheritance marked at all) has
// nothing of its own.
bool has_own_entries(PACL list, SECURITY_DESCRIPTOR_CONTROL control) {
  if (control & SE_DACL_PROTECTED) return true;
  if (!(control & SE_DACL_AUTO_INHERITED) || list == nullptr) return false;
  for (DWORD i = 0; i < list->AceCount; ++i) {
    ACE_HEADER* entry = nullptr;
    if (GetAce(list, i, reinterpret_cast<void**>(&entry)) && !(entry->AceFlags & INHERITED_ACE))
      return true;
  }
  return false;
}

// Gives a new file the access list of the file it is to replace, where that list has entries
// of its own: the host's rename keeps the new file's list, which came from the directory.
// False when such a list could not be set.
bool copy_access_list(const std::wstring& from, HANDLE to) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return true;  // no access lists here
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  DWORD result = ERROR_SUCCESS;
  if (has_own_entries(list, control)) {
    // A protected list stays protected; any other is set up from its own entries and the
    // directory's.
    SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    result = SetSecurityInfo(to, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr);
  }
  LocalFree(descriptor);
  return result == ERROR_SUCCESS;
}

}  // namespace

// A lookup here waits out another run's replacement itself.
bool look_again(const std::string&, int&) { return false; }

// A new file here gets the directory's inherited access list, as any new file does.
FileModel model_of(const OpenFile&) { return {}; }

Result<Temporary> create_temporary_beside(const std::string& target, const FileModel&) {
  std::string directory = target.substr(0, target.find_last_of('\\') + 1);
  remove_stale_temporaries(directory);
  // The new file carries the old one's hidden, system and archive marks from the start.
  const std::wstring old_name = wide(target);
  DWORD old_attributes = GetFileAttributesW(old_name.c_str());
  bool old_exists = old_attributes != INVALID_FILE_ATTRIBUTES;
  DWORD attributes = old_exists ? old_attributes & kept_attributes : 0;
  static NewNames names{GetCurrentProcessId(), own_host()};
  return create_under_new_name(directory, names, [&](const std::string& name) {
    const std::wstring path = wide(directory + name);
    // Shared with no one while it is written: it takes the old file's access list only now.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE | WRITE_DAC | READ_CONTROL, 0, nullptr, CREATE_NEW,
                    attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
      return Creation{.name_taken = true};
    }
    if (file == INVALID_HANDLE_VALUE) return Creation{.refusal = last_refusal()};
    if (old_exists && !copy_access_list(old_name, file)) {
      // Without the old file's access list, the new one would let in others than it did.
      CloseHandle(file);
      DeleteFileW(path.c_str());
      return Creation{.refusal = Refusal::access_denied};
    }
    return Creation{.handle = as_handle(file)};
  });
}

bool restore_interrupted_replacement(const std::string& directory, const std::string& name) {
  // Only a data file's backup that no run of this host is still working on, and only where it
  // is the one such backup in the directory: it is then the file that the killed run was
  // replacing.
  std::vector<std::string> backups;
  for_each_temporary(directory, [&](const std::string& found, const WIN32_FIND_DATAW&) {
    std::optional<TemporaryName> made = parse_temporary_name(found, own_host());
    if (made && is_data_backup(*made) && process_gone(made->process)) backups.push_back(found);
  });
  if (backups.size() != 1) return false;
  const std::string folder = with_separator(directory);
  return MoveFileExW(wide(folder + backups.front()).c_str(), wide(folder + name).c_str(),
                     MOVEFILE_WRITE_THROUGH) != 0;
}

Refusal create_empty(const std::string& path) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, share_all, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_EXISTS ? Refusal::none : last_refusal();
  }
  return CloseHandle(file) ? Refusal::none : last_refusal();
}

std::string reserved_device(const std::string& file_name) { return device_of(file_name); }

std::string port_path(bool serial, int number) {
  return std::string("\\\\.\\") + (serial ? "COM" : "LPT") + std::to_string(number);
}

Handle standard_handle(bool output) {
  return as_handle(GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE));
}

bool is_character_device(Handle handle) { return GetFileType(as_native(handle)) == FILE_TYPE_CHAR; }

Result<std::size_t> read_bytes(Handle handle, char* buffer, std::size_t size) {
  DWORD count = 0;
  if (ReadFile(as_native(handle), buffer, static_cast<DWORD>(size), &count, nullptr)) {
    return {count, Refusal::none};
  }
  DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, Refusal::none};
  return {0, refusal_of_host_error(static_cast<int>(error))};
}

Result<std::size_t> write_bytes(Handle handle, const char* bytes, std::size_t size) {
  DWORD mode = 0;
  if (GetConsoleMode(as_native(handle), &mode)) {
    // A console shows the bytes in its own code page: they go to it as the CP437 characters
    // they are, the line drawing included, whatever that page is.
    std::wstring text = from_code_page(437, std::string_view(bytes, size));
    DWORD written = 0;
    if (!WriteConsoleW(as_native(handle), text.data(), static_cast<DWORD>(text.size()), &written,
                       nullptr)) {
      return {0, last_refusal()};
    }
    return {written == text.size() ? size : 0, Refusal::none};
  }
  Result<std::size_t> moved;
  while (moved.value < size) {
    DWORD count = 0;
    if (!WriteFile(as_native(handle), bytes + moved.value, static_cast<DWORD>(size - moved.value),
                   &count, nullptr)) {
      moved.refusal = last_refusal();
      break;
    }
    if (count == 0) break;
    moved.value += count;
  }
  return moved;
}

Refusal reserve_length(Handle, std::uint64_t) { return Refusal::none; }

Result<std::uint64_t> pass_over_hole(Handle) { return {0, Refusal::none}; }  // read as zeros

Refusal cut_to_length(Handle handle, std::uint64_t length) {
  if (GetFileType(as_native(handle)) != FILE_TYPE_DISK) return Refusal::none;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(length);
  LARGE_INTEGER now;
  LARGE_INTEGER here{};
  if (!SetFilePointerEx(as_native(handle), here, &now, FILE_CURRENT) ||
      !SetFilePointerEx(as_native(handle), position, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(as_native(handle)) ||
      !SetFilePointerEx(as_native(handle), now, nullptr, FILE_BEGIN)) {
    return last_refusal();
  }
  return Refusal::none;
}

// The console and the ports are written through the host's own calls, which alter nothing.
void pass_output_unaltered(Handle) {}

void restore_output_modes(Handle) {}

Refusal flush_to_storage(Handle handle) {
  if (GetFileType(as_native(handle)) != FILE_TYPE_DISK) return Refusal::none;
  return FlushFileBuffers(as_native(handle)) ? Refusal::none : last_refusal();
}

Refusal close_handle(Handle handle) {
  return CloseHandle(as_native(handle)) ? Refusal::none : last_refusal();
}

Refusal replace_file(const std::string& source, const std::string& target) {
  // One rename, which the host makes in one step: a reader opening the name at any moment
  // finds the old file or the new one. The rename keeps the new file's attributes and access
  // list, which it got from the old file when it was made. A program that holds the old file
  // without sharing its deletion (most open files that way) refuses the rename; a moment's
  // hold is waited out, a longer one is a sharing conflict.
  const std::wstring new_file = wide(source);
  const std::wstring old_name = wide(target);
  DWORD error = settled(
      [&] {
        return MoveFileExW(new_file.c_str(), old_name.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      },
      [&](DWORD refusal) { return held_by_another(refusal, old_name); });
  return refusal_of_host_error(static_cast<int>(error));
}

Refusal remove_file(const std::string& path) {
  return DeleteFileW(wide(path).c_str()) ? Refusal::none : last_refusal();
}

bool processor_runs_avx2() { return IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE); }

Refusal rewind_to_start(Handle handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(as_native(handle), start, nullptr, FILE_BEGIN) ? Refusal::none
                                                                         : last_refusal();
}

// Only an open handle tells a file's number here.
Result<FileState> state_at(const std::string&) { return {{}, Refusal::other}; }

Result<FileState> state_of(Handle handle) {
  BY_HANDLE_FILE_INFORMATION information;
  FILE_BASIC_INFO times;
  if (!GetFileInformationByHandle(as_native(handle), &information) ||
      !GetFileInformationByHandleEx(as_native(handle), FileBasicInfo, &times, sizeof times)) {
    return {{}, last_refusal()};
  }
  auto joined = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
  };
  return {{information.dwVolumeSerialNumber,
           joined(information.nFileIndexHigh, information.nFileIndexLow),
           joined(information.nFileSizeHigh, information.nFileSizeLow), times.ChangeTime.QuadPart},
          Refusal::none};
}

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

ClosedStreams open_closed_standard_streams() {
  // A standard handle that is missing takes no number a file could get on this host.
  auto missing = [](DWORD stream) {
    HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
    // A handle that names nothing (a stream closed by the starting shell) has no type.
    SetLastError(NO_ERROR);
    return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
  };
  return {missing(STD_INPUT_HANDLE), missing(STD_OUTPUT_HANDLE), missing(STD_ERROR_HANDLE)};
}

Refusal write_standard_output(std::string_view bytes) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return last_refusal();
    }
    if (written == 0) return Refusal::no_space;
    bytes.remove_prefix(written);
  }
  return Refusal::none;
}

Refusal close_standard_output() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  // Only a file keeps written bytes back; a pipe or a console took them at WriteFile, whose
  // refusals are already known (a pipe's flush waits for its reader, or fails under wine).
  if (GetFileType(handle) != FILE_TYPE_DISK) return Refusal::none;
  if (!FlushFileBuffers(handle) && GetLastError() != ERROR_INVALID_HANDLE &&
      GetLastError() != ERROR_INVALID_FUNCTION) {
    return last_refusal();
  }
  return Refusal::none;
}

}  // namespace platform
