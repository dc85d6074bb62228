// The Windows host's part of the list editor: a folder of the user's own under the local
// application data for the copy being edited, and the editor the user chose (else Notepad).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

std::wstring wide_of(const std::string& text) {
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrow_of(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

std::string variable(const wchar_t* name) {
  wchar_t value[32768];
  DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return length > 0 && length < 32768 ? narrow_of(std::wstring(value, length)) : "";
}

Refusal last_error() { return refusal_of_host_error(static_cast<int>(GetLastError())); }

// A word of a command line as the runtime's argument splitting reads it back.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t character : word) {
    if (character == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result += character;
  }
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

}  // namespace

PrivateDirectory private_directory(const std::string& program) {
  std::string base = variable(L"LOCALAPPDATA");
  if (base.empty()) return {"", "there is no local application data folder (LOCALAPPDATA)"};
  // The folder takes the access list of the user's profile: the user's own.
  std::string path = base + "\\" + program;
  if (!CreateDirectoryW(wide_of(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return {"", path + ": cannot make the folder"};
  }
  DWORD attributes = GetFileAttributesW(wide_of(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return {"", path + " is to be a folder of this user's, and is not"};
  }
  return {path, ""};
}

Refusal write_private_file(const std::string& path, std::string_view bytes) {
  // Written whole under a new name, flushed, and moved into place: a run killed on the way
  // leaves the file as it was, or none.
  std::wstring fresh = wide_of(path + ".new");
  if (!DeleteFileW(fresh.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return last_error();
  HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  Refusal refusal = Refusal::none;
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    refusal = last_error();
  } else if (written != bytes.size()) {
    refusal = Refusal::no_space;
  } else if (!FlushFileBuffers(file)) {
    refusal = last_error();
  }
  if (!CloseHandle(file) && refusal == Refusal::none) refusal = last_error();
  if (refusal == Refusal::none &&
      !MoveFileExW(fresh.c_str(), wide_of(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    refusal = last_error();
  }
  if (refusal != Refusal::none) DeleteFileW(fresh.c_str());
  return refusal;
}

Result<std::string> read_private_file(const std::string& path, std::size_t limit) {
  HANDLE file = CreateFileW(wide_of(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {"", last_error()};
  std::string bytes;
  Refusal refusal = Refusal::none;
  char buffer[16384];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
      refusal = last_error();
      break;
    }
    if (count == 0) break;
    bytes.append(buffer, count);
    if (bytes.size() > limit) {
      refusal = Refusal::no_space;
      break;
    }
  }
  CloseHandle(file);
  return {refusal == Refusal::none ? bytes : "", refusal};
}

EditorCommand editor_command() {
  for (const auto* name : {L"VISUAL", L"EDITOR"}) {
    std::string command = variable(name);
    if (command.find_first_not_of(" \t\n") != std::string::npos) return {command, narrow_of(name)};
  }
  return {"notepad.exe", ""};
}

std::string remove_files_command(const std::string& one, const std::string& other) {
  return "del " + quoted_path(one) + " " + quoted_path(other);
}

EditorEnd run_editor(const std::vector<std::string>& words, const std::string& file) {
  std::wstring command_line;
  for (const std::string& word : words)
    command_line += quoted(wide_of(word)) + L" ";
  command_line += quoted(wide_of(file));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  EditorEnd end;
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    end.refusal = last_error();
    return end;
  }
  end.started = true;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  end.status = static_cast<int>(status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return end;
}

}  // namespace platform
