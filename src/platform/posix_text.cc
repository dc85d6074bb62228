// The POSIX host's text conversion, through glibc's iconv: kept apart from the other host
// files so that the statically linked tavok, which converts nothing, does not take iconv in.

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

std::vector<std::string> command_words(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string to_cp437(std::string_view text, std::size_t& unstorable) {
  unstorable = 0;
  static const char* const from = [] {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = ::nl_langinfo(CODESET);
    // A process in the C locale gets its words from a UTF-8 terminal all the same.
    return std::string_view(codeset) == "ANSI_X3.4-1968" ? "UTF-8" : codeset;
  }();
  iconv_t converter = ::iconv_open("CP437//TRANSLIT", from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    unstorable = text.empty() ? 0 : 1;
    return std::string();
  }
  // One character at a time, so that one that cannot be stored is found by its place.
  std::string bytes;
  std::size_t position = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t length = 1;
    auto lead = static_cast<unsigned char>(text[start]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    length = std::min(length, text.size() - start);
    ++position;
    std::string in(text.substr(start, length));
    char out[16];
    char* in_next = in.data();
    std::size_t in_left = in.size();
    char* out_next = out;
    std::size_t out_left = sizeof out;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::size_t converted = ::iconv(converter, &in_next, &in_left, &out_next, &out_left);
    std::string got(out, static_cast<std::size_t>(out_next - out));
    if (converted == static_cast<std::size_t>(-1) || in_left != 0 || got.empty() ||
        (got == "?" && in != "?")) {
      unstorable = position;
      break;
    }
    bytes += got;
    start += length;
  }
  ::iconv_close(converter);
  return bytes;
}

}  // namespace platform
