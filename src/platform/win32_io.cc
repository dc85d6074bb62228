// Reading and writing the Windows host's open files: bytes, lengths, flushes, states.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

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

Refusal flush_to_storage(Handle handle) {
  if (GetFileType(as_native(handle)) != FILE_TYPE_DISK) return Refusal::none;
  return FlushFileBuffers(as_native(handle)) ? Refusal::none : last_refusal();
}

Refusal close_handle(Handle handle) {
  return CloseHandle(as_native(handle)) ? Refusal::none : last_refusal();
}

Refusal rewind_to_start(Handle handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(as_native(handle), start, nullptr, FILE_BEGIN) ? Refusal::none
                                                                         : last_refusal();
}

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

}  // namespace platform
