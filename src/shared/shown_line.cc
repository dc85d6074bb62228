/*
 * Walks the line one character at a time: finds how many bytes the character spans, decides
 * whether it is a control, then copies its bytes or writes each one as an escape.
 */
#include "shared/shown_line.h"

#include <cstdio>

std::string shown_on_one_line(std::string_view line) {
  std::string shown;
  auto byte_at = [&](std::size_t at) { return static_cast<unsigned char>(line[at]); };
  for (std::size_t at = 0; at < line.size();) {
    unsigned value = byte_at(at);
    std::size_t length = value >= 0xF0 && value <= 0xF4   ? 4
                         : value >= 0xE0 && value <= 0xEF ? 3
                         : value >= 0xC2 && value <= 0xDF ? 2
                                                          : 1;
    // A sequence cut short or broken falls back to length 1, which also ends this loop: in 0xC2
    // 'A' the first byte stands alone and 'A' is read next.
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i >= line.size() || (byte_at(at + i) & 0xC0) != 0x80) length = 1;
    }
    // 0x9b starts a control sequence as ESC [ does, alone or as UTF-8 spells it.
    bool control = value < 0x20 || value == 0x7F ||
                   (length == 1 && value >= 0x80 && value <= 0x9F) ||
                   (length == 2 && value == 0xC2 && byte_at(at + 1) <= 0x9F);
    for (std::size_t i = 0; i < length; ++i) {
      if (!control) {
        shown += line[at + i];
        continue;
      }
      // Four characters, such as \x9b, and the closing NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte_at(at + i)));
      shown += escaped;
    }
    at += length;
  }
  return shown + "\n";
}
