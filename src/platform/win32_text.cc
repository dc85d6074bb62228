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

namespace {

// Punctuation that CP437 lacks, spelt as the nearest plain characters, as glibc's
// transliteration spells it on POSIX. No letter is ever given a look-alike.
const char* plain_spelling(wchar_t character) {
  switch (character) {
    case L'\u2010':
    case L'\u2011':
    case L'\u2012':
    case L'\u2013':
    case L'\u2014':
    case L'\u2015':
    case L'\u2212': return "-";
    case L'\u2018':
    case L'\u2019':
    case L'\u201A':
    case L'\u201B': return "'";
    case L'\u201C':
    case L'\u201D':
    case L'\u201E': return "\"";
    case L'\u2026': return "...";
    default: return nullptr;
  }
}

}  // namespace

std::string to_cp437(std::string_view text, std::size_t& unstorable) {
  // The command line's words are UTF-16 on this host; what reaches here is UTF-8. The host's
  // "best fit" would store a look-alike (z for z with a dot above): each character is taken
  // as itself or refused.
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
  for (std::size_t i = 0; i < characters.size(); ++i) {
    ++position;
    // A character beyond the first 65,536 comes as two halves, and CP437 has none of them.
    bool pair = characters[i] >= 0xD800 && characters[i] <= 0xDBFF && i + 1 < characters.size();
    char out[8];
    BOOL lost = FALSE;
    int made = WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, &characters[i], pair ? 2 : 1, out,
                                   sizeof out, nullptr, &lost);
    if (made > 0 && !lost && !pair) {
      bytes.append(out, static_cast<std::size_t>(made));
      continue;
    }
    if (const char* plain = pair ? nullptr : plain_spelling(characters[i])) {
      bytes += plain;
      continue;
    }
    unstorable = position;
    break;
  }
  return bytes;
}

}  // namespace platform
