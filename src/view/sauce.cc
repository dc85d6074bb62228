/*
 * Splits a byte string into its content and the 128-byte record at its end, and builds such a
 * record for a new file. Reading goes by fixed offsets from the record's first byte, while writing
 * appends the fields in order, so both must keep to one layout. The views in a Sauce point into
 * the caller's bytes, which must outlive it.
 */
#include "view/sauce.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int default_columns = 80;
constexpr char end_mark = 0x1A;

// Where each field of the record lies, from its first byte.
constexpr std::size_t record_size = 128;
constexpr std::string_view identity = "SAUCE00";
constexpr std::size_t data_type_at = 94;  // 1: a character file
constexpr std::size_t file_type_at = 95;  // of ASCII, ANSI or ANSiMation: 0 to 2
constexpr std::size_t width_at = 96;      // TInfo1
constexpr std::size_t comments_at = 104;
constexpr std::size_t flags_at = 105;
constexpr std::size_t font_at = 106;  // TInfoS, to the record's end
constexpr std::size_t font_size = record_size - font_at;
constexpr std::size_t comment_line = 64;
constexpr int ice_flag = 1;
constexpr int letter_spacing_shift = 1;  // two bits: 1 for 8 pixels, 2 for 9
constexpr int nine_pixel_spacing = 2;

// The unsigned casts keep bytes from 0x80 up from being sign-extended; at + 1 must lie within the
// bytes.
std::uint16_t little_endian(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Cuts or fills to exactly width bytes, since a field of another length would shift those after
// it.
void put_field(std::string& record, std::string_view text, std::size_t width, char fill) {
  std::string field(text.substr(0, width));
  field.resize(width, fill);
  record += field;
}

void put_number(std::string& record, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    record += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

Sauce without_sauce(std::string_view bytes) {
  // The size is tested first, because the subtraction would wrap round on shorter input.
  if (bytes.size() < record_size ||
      bytes.substr(bytes.size() - record_size, identity.size()) != identity) {
    Sauce none;
    none.content = bytes;
    return none;
  }
  std::string_view sauce = bytes.substr(bytes.size() - record_size);
  Sauce found;
  found.content = bytes.substr(0, bytes.size() - record_size);
  found.found = true;
  std::size_t comments = static_cast<unsigned char>(sauce[comments_at]);
  // Five bytes of "COMNT" and 64 for each line: two lines make 133. Without that mark in its
  // place, the bytes stay in the content.
  std::size_t block = 5 + comments * comment_line;
  if (comments > 0 && found.content.size() >= block &&
      found.content.substr(found.content.size() - block, 5) == "COMNT") {
    found.content.remove_suffix(block);
  }
  if (!found.content.empty() && found.content.back() == end_mark) found.content.remove_suffix(1);
  // For other types columns stays 0, so columns_of gives 80.
  if (sauce[data_type_at] == 1 && static_cast<unsigned char>(sauce[file_type_at]) <= 2) {
    auto flags = static_cast<unsigned char>(sauce[flags_at]);
    found.columns = little_endian(sauce, width_at);
    found.ice = (flags & ice_flag) != 0;
    found.nine_pixel = (flags >> letter_spacing_shift & 3) == nine_pixel_spacing;
    std::string_view font = sauce.substr(font_at, font_size);
    // A name that fills its field has no zero byte: find gives npos, and min takes all 22 bytes.
    found.font = font.substr(0, std::min(font.find('\0'), font.size()));
  }
  return found;
}

int columns_of(std::string_view bytes) {
  int columns = without_sauce(bytes).columns;
  return columns > 0 ? std::min(columns, widest_screen) : default_columns;
}

std::string sauce_record(const SauceFields& fields) {
  std::string record(1, end_mark);
  record += identity;
  put_field(record, fields.title, 35, ' ');
  put_field(record, "", 20, ' ');  // author
  put_field(record, "", 20, ' ');  // group
  put_field(record, fields.date, 8, ' ');
  put_number(record, static_cast<std::uint32_t>(fields.size), 4);
  record += '\x01';  // a character file
  record += '\x01';  // of ANSI
  put_number(record, static_cast<std::uint32_t>(fields.columns), 2);
  // Clamped to fit two bytes: 70000 rows are written as 65535, where a plain cut would give 4464.
  put_number(record, static_cast<std::uint32_t>(std::clamp(fields.rows, 1, 0xFFFF)), 2);
  put_number(record, 0, 4);  // TInfo3 and TInfo4
  record += '\0';            // no comment lines
  // Both flags together give 1 | 4 = 5, which without_sauce reads back as 5 >> 1 & 3 = 2 for the
  // spacing.
  record += static_cast<char>((fields.ice ? ice_flag : 0) |
                              (fields.nine_pixel ? nine_pixel_spacing << letter_spacing_shift : 0));
  put_field(record, fields.font, font_size, '\0');
  return record;
}
