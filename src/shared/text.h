#ifndef TAVOK_SHARED_TEXT_H
#define TAVOK_SHARED_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/failure.h"

/// A text of the program: 0 to 32,767 CP437 bytes, kept by value.
using Text = std::string;

/// The most bytes that one text can hold.
inline constexpr std::size_t max_text_length = 32767;

/// The text without its leading blanks (0x20 only).
Text trim_left(const Text& text);

/// The text without its trailing blanks (0x20 only).
Text trim_right(const Text& text);

/// The text with "a" to "z" turned into "A" to "Z" and every other byte kept.
Text upper_case(const Text& text);

/// The first `count` bytes of the text; a negative count is failure 5.
Text left(const Text& text, std::int16_t count, const Site& site = Site::current());

/// At most `count` bytes from byte `start` (counted from 1); start below 1 or a negative count
/// is failure 5.
Text mid(const Text& text, std::int16_t start, std::int16_t count,
         const Site& site = Site::current());

/// `count` blanks; a negative count is failure 5.
Text blanks(std::int16_t count, const Site& site = Site::current());

/// `first` followed by `second`; a result over 32,767 bytes is failure 5.
Text join(const Text& first, const Text& second, const Site& site = Site::current());

/// Appends one byte to a text that is being built, as `join` would.
void append_byte(Text& text, char byte, const Site& site = Site::current());

/// Appends bytes to a text that is being built, as `join` would.
void append_bytes(Text& text, const char* bytes, std::size_t count,
                  const Site& site = Site::current());

/// The part of a text between its leading and trailing blanks.
inline std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

#endif
