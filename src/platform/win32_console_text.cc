// The companions' standard output on Windows: UTF-8 text, handed to a console as the
// characters it means, with the terminal sequences that the console takes; to a pipe or a
// file, its bytes unchanged.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

namespace {

// The start of a character that the last write to the console ended in.
std::string pending_text;

// How the console took terminal sequences: not yet asked, as they are, or not at all.
enum class Sequences { unknown, taken, left_out };
Sequences sequences = Sequences::unknown;

// The console's output mode before the program had it take terminal sequences, to be set back.
DWORD mode_before = 0;

// Has the console take the terminal sequences, where it can, for the rest of the run.
Sequences take_sequences(HANDLE console) {
  if (sequences != Sequences::unknown) return sequences;
  sequences = Sequences::left_out;
  if (!GetConsoleMode(console, &mode_before)) return sequences;
  DWORD mode = mode_before | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (mode == mode_before || SetConsoleMode(console, mode)) sequences = Sequences::taken;
  return sequences;
}

// Writes characters to the console, in pieces that never part the two halves of a character.
Refusal write_characters(HANDLE console, std::wstring_view text) {
  constexpr std::size_t piece = 8192;
  while (!text.empty()) {
    std::size_t length = std::min(text.size(), piece);
    if (length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(length), &written, nullptr)) {
      return last_refusal();
    }
    if (written == 0) return Refusal::no_space;
    text.remove_prefix(written);
  }
  return Refusal::none;
}

}  // namespace

std::wstring win32::console_characters(std::string& pending, std::string_view bytes) {
  std::string text = pending + std::string(bytes);
  // Back over the continuation bytes at the end to the byte that leads them.
  std::size_t lead = text.size();
  while (lead > 0 && text.size() - lead < 3 &&
         (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
    --lead;
  std::size_t end = text.size();
  if (lead > 0) {
    unsigned char first = static_cast<unsigned char>(text[lead - 1]);
    std::size_t length = first >= 0xF8   ? 1
                         : first >= 0xF0 ? 4
                         : first >= 0xE0 ? 3
                         : first >= 0xC0 ? 2
                                         : 1;
    if (text.size() - (lead - 1) < length) end = lead - 1;
  }
  pending = text.substr(end);
  return from_code_page(CP_UTF8, std::string_view(text).substr(0, end));
}

std::wstring win32::without_terminal_sequences(std::wstring_view text) {
  std::wstring kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\x1b') {
      kept += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == L'[') {
      // Parameters and intermediates, up to the final character (@ to ~).
      i += 2;
      while (i < text.size() && !(text[i] >= L'@' && text[i] <= L'~'))
        ++i;
    } else {
      ++i;  // ESC and the one character after it
    }
  }
  return kept;
}

Refusal write_standard_output(std::string_view bytes) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (is_console(handle)) {
    std::wstring text = console_characters(pending_text, bytes);
    if (take_sequences(handle) == Sequences::left_out) text = without_terminal_sequences(text);
    return write_characters(handle, text);
  }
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
  if (is_console(handle)) {
    // A character left unfinished shows as one that cannot be shown; the console's own mode
    // is set back for the programs after this one.
    Refusal refusal = Refusal::none;
    if (!pending_text.empty()) {
      pending_text.clear();
      refusal = write_characters(handle, L"\xFFFD");
    }
    if (sequences == Sequences::taken) SetConsoleMode(handle, mode_before);
    return refusal;
  }
  // Only a file keeps written bytes back; a pipe took them at WriteFile, whose refusals are
  // already known (a pipe's flush waits for its reader, or fails under wine).
  if (GetFileType(handle) != FILE_TYPE_DISK) return Refusal::none;
  if (!FlushFileBuffers(handle) && GetLastError() != ERROR_INVALID_HANDLE &&
      GetLastError() != ERROR_INVALID_FUNCTION) {
    return last_refusal();
  }
  return Refusal::none;
}

}  // namespace platform
