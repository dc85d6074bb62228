#ifndef TAVOK_TESTS_PLATFORM_WIN32_PROGRAM_H
#define TAVOK_TESTS_PLATFORM_WIN32_PROGRAM_H

// Starting the Windows build of tavok from a Windows test, as a node's batch file does.

#include <windows.h>

#include <filesystem>
#include <string>

/// A path of the build as the host names it (a Linux path seen through wine's drive Z:).
inline std::wstring host_path_of(std::string path) {
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
    for (char& byte : path)
      if (byte == '/') byte = '\\';
  }
  return std::wstring(path.begin(), path.end());
}

/// The program's path as the host names it.
inline std::wstring program_path() { return host_path_of(TAVOK_BINARY); }

/// A handle that child processes inherit: the null device, or a new file for their output.
inline HANDLE inherited_handle(const wchar_t* path, bool new_file) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherited, new_file ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
}

/// Starts tavok with the command tail in `directory`, its streams on `streams`; `flags` are
/// CreateProcessW's (CREATE_NO_WINDOW, DETACHED_PROCESS).
inline PROCESS_INFORMATION start_tavok(const std::wstring& tail, const std::string& directory,
                                       HANDLE streams, DWORD flags = CREATE_NO_WINDOW) {
  std::wstring line = L"\"" + program_path() + L"\" " + tail;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = streams;
  PROCESS_INFORMATION process{};
  std::wstring folder = std::filesystem::path(directory).wstring();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, folder.c_str(),
                      &startup, &process)) {
    process.hProcess = nullptr;
  }
  return process;
}

/// Waits at most a minute for a started run and gives its exit status (-1: none).
inline int finish_tavok(PROCESS_INFORMATION& process) {
  if (process.hProcess == nullptr) return -1;
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
  }
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(status);
}

/// Runs tavok with its streams on the null device and gives its exit status.
inline int run_tavok_quietly(const std::wstring& tail, const std::string& directory,
                             DWORD flags = CREATE_NO_WINDOW) {
  HANDLE null = inherited_handle(L"NUL", false);
  PROCESS_INFORMATION process = start_tavok(tail, directory, null, flags);
  int status = finish_tavok(process);
  CloseHandle(null);
  return status;
}

#endif
