// The Windows host, on the Win32 API: real drives, the console, and the host's own errors.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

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

// Names are bytes of the OEM code page, as a DOS program sees them; the host's are UTF-16.
std::wstring wide(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  int size =
      MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

Refusal last_refusal() { return refusal_of_host_error(static_cast<int>(GetLastError())); }

Handle as_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

HANDLE as_native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

Result<Handle> opened(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return {-1, last_refusal()};
  return {as_handle(handle), Refusal::none};
}

// The devices that the host reserves in every directory: CON, NUL, PRN, AUX, COM1 to COM9,
// LPT1 to LPT9, with any extension.
bool is_reserved_device(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  name = name.substr(0, name.find('.'));
  for (char& byte : name) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  if (name == "CON" || name == "NUL" || name == "PRN" || name == "AUX") return true;
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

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
    case ERROR_UNABLE_TO_REMOVE_REPLACED: return Refusal::sharing_conflict;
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
    default: return Refusal::other;
  }
}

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
  return narrow(line.substr(next));
}

void begin_run() {
  input_console = is_console(GetStdHandle(STD_INPUT_HANDLE));
  output_console = is_console(GetStdHandle(STD_OUTPUT_HANDLE));
  SetConsoleCtrlHandler(ignore_break, TRUE);
}

bool input_is_console() { return input_console; }

bool output_is_console() { return output_console; }

void write_output(std::string_view bytes) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

void write_diagnostic(std::string_view line) {
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  while (!line.empty()) {
    DWORD written = 0;
    if (!WriteFile(errors, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    line.remove_prefix(written);
  }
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
    if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  if (have_mode) SetConsoleMode(input, mode);
}

void end_process(int status) {
  SetConsoleCtrlHandler(ignore_break, FALSE);
  std::exit(status);
}

// The break keys are ignored for the whole run already; no other signal ends a process here.
void hold_ending_signals() {}

void release_ending_signals() {}

char current_drive() {
  wchar_t directory[MAX_PATH + 1];
  DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, directory);
  if (length >= 2 && directory[1] == L':') {
    wchar_t letter = directory[0];
    return static_cast<char>(letter >= L'a' && letter <= L'z' ? letter - L'a' + L'A' : letter);
  }
  return '?';  // a network path: no drive of its own
}

bool drive_exists(char drive) {
  if (drive < 'A' || drive > 'Z') return false;
  return (GetLogicalDrives() >> (drive - 'A')) & 1;
}

Result<std::vector<std::string>> current_directory(char drive) {
  // "D:" alone names the current directory of drive D.
  wchar_t relative[3] = {static_cast<wchar_t>(drive), L':', L'\0'};
  wchar_t full[4096];
  DWORD length = GetFullPathNameW(relative, 4096, full, nullptr);
  if (length == 0 || length >= 4096) {
    return {{}, length == 0 ? last_refusal() : Refusal::name_too_long};
  }
  std::string path = narrow(std::wstring(full, length));
  Result<std::vector<std::string>> components;
  std::size_t start = 3;  // after "D:\"
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.value.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

std::string host_path(char drive, const std::vector<std::string>& components) {
  std::string path = std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) path += '\\';
    path += components[i];
  }
  return path;
}

Result<EntryKind> entry_kind(const std::string& path) {
  if (is_reserved_device(path)) return {EntryKind::other, Refusal::none};
  DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Refusal why = last_refusal();
    if (why == Refusal::not_found || why == Refusal::path_not_found) why = Refusal::none;
    return {EntryKind::missing, why};
  }
  return {(attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::directory : EntryKind::file,
          Refusal::none};
}

Result<Entry> look_up(const std::string& directory, const std::string& name) {
  std::string path = directory + (directory.back() == '\\' ? "" : "\\") + name;
  if (is_reserved_device(path)) return {Entry{name, EntryKind::other, false}, Refusal::none};
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    Refusal why = last_refusal();
    if (why == Refusal::not_found || why == Refusal::path_not_found) why = Refusal::none;
    return {{}, why};
  }
  FindClose(search);
  // The host resolves its own links when a file is opened.
  EntryKind kind =
      (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::directory : EntryKind::file;
  return {Entry{narrow(found.cFileName), kind, false}, Refusal::none};
}

Result<std::string> follow_trusted_link(const std::string& path) {
  // The host resolves its own links when the file is opened.
  return {path, Refusal::none};
}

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
  OpenFile file{as_handle(handle), GetFileType(handle) == FILE_TYPE_CHAR, false};
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information)) {
    file.replaceable = !(information.dwFileAttributes &
                         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                       information.nNumberOfLinks <= 1;
  }
  return {file, Refusal::none};
}

}  // namespace

Result<OpenFile> open_for_reading(const std::string& path) {
  // Another run may put a new position file in place while this one reads the old one.
  return described(CreateFileW(wide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

Result<OpenFile> open_for_writing(const std::string& path) {
  return described(CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
}

Result<Temporary> create_temporary_beside(const std::string& target) {
  static unsigned serial = 0;
  std::string directory = target.substr(0, target.find_last_of('\\') + 1);
  Result<Temporary> made;
  std::string& path = made.value.path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = directory + ".tavok-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++serial) + "-" + std::to_string(GetTickCount() % 100000) + ".tmp";
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    Result<Handle> handle = opened(file);
    made.value.handle = handle.value;
    made.refusal = handle.refusal;
    return made;
  }
  made.refusal = Refusal::other;
  return made;
}

Refusal create_empty(const std::string& path) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_EXISTS ? Refusal::none : last_refusal();
  }
  return CloseHandle(file) ? Refusal::none : last_refusal();
}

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
  // The host's one-step replacement keeps the old file's attributes and security; a target
  // that is not there yet is given the new file's name instead.
  if (ReplaceFileW(wide(target).c_str(), wide(source).c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return Refusal::none;
  }
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return last_refusal();
  if (MoveFileExW(wide(source).c_str(), wide(target).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Refusal::none;
  }
  return last_refusal();
}

Refusal remove_file(const std::string& path) {
  return DeleteFileW(wide(path).c_str()) ? Refusal::none : last_refusal();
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

}  // namespace platform
