#ifndef TAVOK_PLATFORM_WIN32_HOST_H
#define TAVOK_PLATFORM_WIN32_HOST_H

// Inside the Windows host: what its files share. Included after <windows.h>.

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/settling.h"

namespace platform::win32 {

/// Files are opened in every sharing mode, deleting included, so that overlapping runs can each
/// put a new file in an old one's place.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Text in a code page as UTF-16.
std::wstring from_code_page(UINT code_page, std::string_view bytes);

/// The text in a code page; `lost` says whether a character had no form of its own there (no
/// look-alike is put in its place: it becomes `missing`).
std::string to_code_page(UINT code_page, std::wstring_view text, bool* lost = nullptr,
                         const char* missing = nullptr);

/// A host path for the host's calls: UTF-16, with the prefix that lifts the 260-character
/// limit where the path is longer.
std::wstring wide(const std::string& host);

/// UTF-16 text as the UTF-8 that the program keeps host names in.
std::string narrow(std::wstring_view text);

/// A directory path ready for a name to be put after it.
std::string with_separator(const std::string& directory);

/// The working directory as the host has it, however long.
std::wstring working_directory();

/// The device that the host reserves a name for in every directory, by the path's last
/// component; empty for a file.
std::string device_of(std::string_view path);

/// True when the path's last component names a reserved device.
bool is_reserved_device(const std::string& path);

/// The refusal of the host's last error.
Refusal last_refusal();

/// True when a refusal to open a file is another program holding it: a sharing conflict, or a
/// deletion pending. An access denial at an open is a permission refusal.
bool held_by_another(DWORD error);

/// True when a refusal of the rename over a file (one the run could open) is another program
/// holding it: as held_by_another, or access refused to a file that no read-only mark explains
/// (the host says so for a file open without its deletion shared).
bool rename_held_by_another(DWORD error, const std::wstring& path);

/// True when the handle is a console.
bool is_console(HANDLE handle);

/// Notes whether standard input and standard output are consoles, for the rest of the run.
void note_consoles();

/// The UTF-8 text of `pending` and then `bytes` as the characters for a console, but for the
/// start of a character that the bytes end in: that is kept in `pending` for the next write.
/// A byte that is no part of a character becomes U+FFFD.
std::wstring console_characters(std::string& pending, std::string_view bytes);

/// The text with its terminal sequences (ESC [ ... and ESC with one character) left out, for a
/// console that does not take them.
std::wstring without_terminal_sequences(std::wstring_view text);

/// The program's handle for a host handle.
inline Handle as_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

/// The host handle behind the program's handle.
inline HANDLE as_native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

/// Makes a request again, on the schedule of `holdup`, while it meets a refusal that passes in
/// a moment (another program holding the file for a while): ERROR_SUCCESS, the refusal that
/// does not pass, or ERROR_SHARING_VIOLATION for one that lasted.
template <typename Request, typename Passing>
DWORD settled(Holdup holdup, Request request, Passing passing) {
  for (int tries = 0;;) {
    if (request()) return ERROR_SUCCESS;
    DWORD error = GetLastError();
    if (!passing(error)) return error;
    if (!waited_out(holdup, tries, [](unsigned pause) { Sleep(pause); })) {
      return ERROR_SHARING_VIOLATION;
    }
  }
}

}  // namespace platform::win32

#endif
