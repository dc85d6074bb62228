#include "view/ansi_export.h"

#include <algorithm>
#include <cstdint>

#include "display/box.h"
#include "shared/palette.h"

namespace {

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The SGR sequence that sets the whole state, so that no earlier attribute lingers.
std::string sgr_of_state(int foreground, int background) {
  return "\x1b[0;" + std::string(foreground >= 8 ? "1;" : "") + "3" +
         std::to_string(sgr_of_palette[static_cast<std::size_t>(foreground & 7)]) + ";4" +
         std::to_string(sgr_of_palette[static_cast<std::size_t>(background & 7)]) + "m";
}

void put_field(std::string& record, std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  record += field;
}

void put_number(std::string& record, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    record += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string ansi_of(std::string_view display) {
  std::string ansi;
  int foreground = 7;
  int background = 0;
  for (std::size_t next = 0; next < display.size();) {
    std::string_view rest = display.substr(next);
    if (rest.substr(0, box::screen_code.size()) == box::screen_code) {
      ansi += "\x1b[2J\x1b[1;1H";
      next += box::screen_code.size();
    } else if (rest[0] == box::pipe && rest.size() >= box::pipe_code_length && is_digit(rest[1]) &&
               is_digit(rest[2]) && (rest[1] - '0') * 10 + (rest[2] - '0') <= 23) {
      int code = (rest[1] - '0') * 10 + (rest[2] - '0');
      if (code < 16) {
        foreground = code;
      } else {
        background = code - 16;
      }
      ansi += sgr_of_state(foreground, background);
      next += box::pipe_code_length;
    } else if (rest[0] == box::caret && rest.size() >= box::caret_code_length) {
      next += box::caret_code_length;
    } else {
      ansi += rest[0];
      ++next;
    }
  }
  return ansi + "\x1b[0m";
}

std::string sauce_for(std::string_view bytes, std::string_view title, std::string_view date) {
  std::string record =
      "\x1a"
      "SAUCE00";
  put_field(record, title, 35);
  put_field(record, "", 20);  // author
  put_field(record, "", 20);  // group
  put_field(record, date, 8);
  put_number(record, static_cast<std::uint32_t>(bytes.size()), 4);
  record += '\x01';  // a character file
  record += '\x01';  // of ANSI
  put_number(record, 80, 2);
  auto lines = static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  put_number(record, std::max<std::uint32_t>(lines, 1), 2);
  put_number(record, 0, 4);  // TInfo3 and TInfo4
  record += '\0';            // no comment lines
  record += '\0';            // no flags
  record.append(22, '\0');   // no font named
  return record;
}
