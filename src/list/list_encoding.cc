/*
 * Works out which encoding a list's bytes are in and converts between UTF-8, UTF-16 and CP437. The
 * UTF-16 functions take a whole text, while reading_of_line judges a single line and
 * taken_for_utf8 turns that into a yes or no. reading_of_line and cp437_of_shown run the same
 * loop: decode_at cuts off a character, cp437_byte_of looks for its byte, and the decoded length
 * moves the offset on. A length of 0 has to end such a loop, or the offset would stand still.
 */
#include "list/list_encoding.h"

#include <algorithm>

#include "view/cp437.h"

namespace {

// The UTF-8 sequence that begins at `at`: its character and length, or a length of 0 where the
// bytes are not well-formed UTF-8 (a stray or missing continuation, an overlong form, a
// surrogate, a value past U+10FFFF).
struct Decoded {
  char32_t character = 0;
  std::size_t length = 0;
};

Decoded decode_at(std::string_view bytes, std::size_t at) {
  auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // The size test comes before the loop so that a sequence cut off by the end of the bytes is
  // refused rather than read past them.
  if (length == 0 || at + length > bytes.size()) return {};
  // The mask drops the length bits of the lead byte. For E2 94 80, E2 & 0x0F leaves 2, and the two
  // continuation bytes make it 0x94 and then 0x2500, "─".
  char32_t character = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    auto byte = static_cast<unsigned char>(bytes[at + k]);
    if ((byte & 0xC0) != 0x80) return {};
    character = (character << 6) | (byte & 0x3F);
  }
  constexpr char32_t least[] = {0x80, 0x800, 0x10000};  // below: an overlong form
  if (character < least[length - 2] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF)) {
    return {};
  }
  return {character, length};
}

// The CP437 byte that shows the character itself, looked up in the screen's own table; none
// for a character that CP437 lacks.
std::optional<char> cp437_byte_of(char32_t character) {
  if (character < 0x80) return static_cast<char>(character);
  for (unsigned byte = 1; byte < 0x100; ++byte) {
    if ((byte < 0x20 || byte >= 0x7F) &&
        cp437_character(static_cast<unsigned char>(byte)) == character) {
      return static_cast<char>(byte);
    }
  }
  return std::nullopt;
}

}  // namespace

const ByteOrderMark* mark_of(std::string_view bytes) {
  for (const ByteOrderMark& mark : byte_order_marks) {
    if (bytes.substr(0, mark.bytes.size()) == mark.bytes) return &mark;
  }
  return nullptr;
}

std::optional<std::string> utf16_as_utf8(std::string_view bytes, bool big_endian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  auto unit_at = [&](std::size_t at) {
    auto first = static_cast<unsigned char>(bytes[at]);
    auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(big_endian ? first << 8 | second : second << 8 | first);
  };
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    char32_t character = unit_at(at);
    if (character >= 0xDC00 && character <= 0xDFFF) return std::nullopt;
    if (character >= 0xD800 && character <= 0xDBFF) {
      // Steps onto the pair's second unit; the loop's own step then passes it. The even size keeps
      // unit_at from reading beyond the end.
      at += 2;
      if (at >= bytes.size()) return std::nullopt;
      char32_t low = unit_at(at);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
    }
    text += utf8(character);
  }
  return text;
}

std::optional<bool> unmarked_utf16_big_endian(std::string_view bytes) {
  if (mark_of(bytes) != nullptr) return std::nullopt;
  for (bool big_endian : {false, true}) {
    // The whole text must decode in this byte order before a line end in it counts. A result of
    // false means little-endian, so callers must test for a value first.
    if (!utf16_as_utf8(bytes, big_endian)) continue;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
      char unit = bytes[at + (big_endian ? 1 : 0)];
      if ((unit == '\r' || unit == '\n') && bytes[at + (big_endian ? 0 : 1)] == '\0')
        return big_endian;
    }
  }
  return std::nullopt;
}

LineReading reading_of_line(std::string_view bytes) {
  LineReading result{Utf8Reading::plain, {}, {}, {}, false};
  for (std::size_t at = 0; at < bytes.size();) {
    Decoded decoded = decode_at(bytes, at);
    if (decoded.length == 0) return {Utf8Reading::not_utf8, {}, {}, {}, false};
    std::optional<char> byte = cp437_byte_of(decoded.character);
    if (decoded.length > 2) result.long_sequence = true;
    std::string character(bytes.substr(at, decoded.length));
    if (!byte && std::find(result.lacking.begin(), result.lacking.end(), character) ==
                     result.lacking.end()) {
      result.lacking.push_back(character);
    }
    if (decoded.length > 1) {
      // Once a character without a CP437 byte is met the reading stays beyond_cp437; a later
      // character that has one cannot lower it.
      if (!byte && result.reading != Utf8Reading::beyond_cp437) {
        result.reading = Utf8Reading::beyond_cp437;
        result.character = character;
      } else if (result.reading == Utf8Reading::plain) {
        result.reading = Utf8Reading::convertible;
      }
    }
    if (byte) result.cp437 += *byte;
    at += decoded.length;
  }
  // A character without a byte leaves a gap in cp437, so the partial line is dropped.
  if (result.reading != Utf8Reading::convertible) result.cp437.clear();
  return result;
}

bool taken_for_utf8(const LineReading& reading) {
  return reading.reading == Utf8Reading::convertible ||
         (reading.reading == Utf8Reading::beyond_cp437 && reading.long_sequence);
}

Cp437Text cp437_of_shown(std::string_view text) {
  Cp437Text result;
  std::size_t position = 1;
  for (std::size_t at = 0; at < text.size(); ++position) {
    Decoded decoded = decode_at(text, at);
    if (decoded.length == 0) return {"", position, ""};
    std::optional<char> byte = cp437_byte_of(decoded.character);
    // The position counts characters, not bytes: in "éé€" the euro sign is reported at 3 although
    // its offset is 4.
    if (!byte) return {"", position, std::string(text.substr(at, decoded.length))};
    result.bytes += *byte;
    at += decoded.length;
  }
  return result;
}

std::string character_at(std::string_view text, std::size_t position) {
  // The host's conversion steps over a character by its lead byte alone.
  std::size_t start = 0;
  for (std::size_t count = 1; start < text.size(); ++count) {
    auto lead = static_cast<unsigned char>(text[start]);
    // A stray continuation byte counts as one character here, unlike in decode_at, so the walk
    // still moves on; substr clips a sequence cut short.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (count == position) return std::string(text.substr(start, length));
    start += length;
  }
  return "";
}
