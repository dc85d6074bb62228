// The Windows host's text conversion, through the Win32 code-page functions.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

std::vector<std::string> command_words(int, char**) {
  // The host's own UTF-16 words, not the narrow ones the runtime made in the ANSI code page.
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  for (int i = 1; words != nullptr && i < count; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr);
    std::string word(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, words[i], -1, word.data(), size, nullptr, nullptr);
    result.push_back(std::move(word));
  }
  LocalFree(words);
  return result;
}

std::string to_cp437(std::string_view text, std::size_t& unstorable) {
  // The command line's words are UTF-16 on this host; what reaches here is UTF-8.
  unstorable = 0;
  std::string bytes;
  std::size_t position = 0;
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0 && !text.empty()) {
    unstorable = 1;
    return bytes;
  }
  std::wstring characters(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), characters.data(),
                      length);
  for (wchar_t character : characters) {
    ++position;
    char out[8];
    BOOL lost = FALSE;
    int made = WideCharToMultiByte(437, 0, &character, 1, out, sizeof out, nullptr, &lost);
    if (made <= 0 || (lost && character != L'?')) {
      unstorable = position;
      break;
    }
    bytes.append(out, static_cast<std::size_t>(made));
  }
  return bytes;
}

}  // namespace platform
