// The Windows console: writing to it and to the standard streams, its colours, and waiting
// for a key.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

bool win32::is_console(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

namespace {

// Whether the standard streams are consoles, as begin_run found them.
bool input_console = false;
bool output_console = false;

}  // namespace

void win32::note_consoles() {
  input_console = is_console(GetStdHandle(STD_INPUT_HANDLE));
  output_console = is_console(GetStdHandle(STD_OUTPUT_HANDLE));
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

// The console and the ports are written through the host's own calls, which alter nothing.
void pass_output_unaltered(Handle) {}

void restore_output_modes(Handle) {}

}  // namespace platform
