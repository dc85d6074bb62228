/*
 * Works on texts as plain bytes, returning new ones except for the two appending functions, which
 * change theirs in place. Counts and lengths are checked before any memory is asked for, and a bad
 * one raises an illegal function call. An exhausted allocator in the functions that take a site is
 * reported there as out of string space.
 */
#include "shared/text.h"

#include <new>

namespace {

// Builds a text, turning an exhausted allocator into the program's own failure.
template <typename Make>
Text make_text(const Site& site, Make make) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    raise_failure(failure::out_of_string_space, site);
  }
}

}  // namespace

Text trim_left(const Text& text) {
  std::size_t first = text.find_first_not_of(' ');
  // Nothing found means an empty text or one of blanks alone; both give an empty text.
  return first == Text::npos ? Text() : text.substr(first);
}

Text trim_right(const Text& text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == Text::npos ? Text() : text.substr(0, last + 1);
}

Text upper_case(const Text& text) {
  Text result = text;
  for (char& byte : result) {
    // A byte range rather than toupper, so CP437 letters above 0x7F stay as they are in any
    // locale.
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return result;
}

Text left(const Text& text, std::int16_t count, const Site& site) {
  if (count < 0) raise_failure(failure::illegal_function_call, site);
  // A count past the end is cut by substr: 10 bytes of "abc" give "abc".
  return make_text(site, [&] { return text.substr(0, static_cast<std::size_t>(count)); });
}

Text mid(const Text& text, std::int16_t start, std::int16_t count, const Site& site) {
  if (start < 1 || count < 0) raise_failure(failure::illegal_function_call, site);
  auto first = static_cast<std::size_t>(start - 1);
  // A start past the end is no failure but gives an empty text; without this test substr would
  // throw out_of_range for a start well beyond it. With "abc", start 4 gives first = 3 and ends
  // here.
  if (first >= text.size()) return Text();
  return make_text(site, [&] { return text.substr(first, static_cast<std::size_t>(count)); });
}

Text blanks(std::int16_t count, const Site& site) {
  if (count < 0) raise_failure(failure::illegal_function_call, site);
  return make_text(site, [&] { return Text(static_cast<std::size_t>(count), ' '); });
}

Text join(const Text& first, const Text& second, const Site& site) {
  if (first.size() + second.size() > max_text_length) {
    raise_failure(failure::illegal_function_call, site);
  }
  return make_text(site, [&] { return first + second; });
}

void append_bytes(Text& text, const char* bytes, std::size_t count, const Site& site) {
  // Checked before appending, so a refused call leaves `text` unchanged.
  if (text.size() + count > max_text_length) raise_failure(failure::illegal_function_call, site);
  try {
    text.append(bytes, count);
  } catch (const std::bad_alloc&) {
    raise_failure(failure::out_of_string_space, site);
  }
}

void append_byte(Text& text, char byte, const Site& site) {
  // A text of exactly 32,767 bytes is full: one more byte is refused.
  if (text.size() >= max_text_length) raise_failure(failure::illegal_function_call, site);
  try {
    text.push_back(byte);
  } catch (const std::bad_alloc&) {
    raise_failure(failure::out_of_string_space, site);
  }
}
