#include "view/screens.h"

#include <algorithm>
#include <cstdint>

#include "display/box.h"
#include "shared/palette.h"
#include "view/cp437.h"

namespace {

constexpr int default_foreground = 7;
constexpr int default_background = 0;
constexpr int default_columns = 80;
constexpr int tab_width = 8;
constexpr char escape = 0x1B;
constexpr char end_mark = 0x1A;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// A board's terminal, as far as display files and ANSI art move it.
class Terminal {
 public:
  explicit Terminal(int columns) : columns_(columns), screens_(1) {}

  std::vector<Screen> finished() && {
    if (screens_.size() > 1 && screens_.back().lines.empty()) screens_.pop_back();
    return std::move(screens_);
  }

  // A character at the cursor, which then moves on; past the last column the line wraps.
  void put(char32_t character) {
    if (column_ >= columns_) {
      column_ = 0;
      ++row_;
    }
    std::vector<Cell>& line = line_at(row_);
    if (static_cast<int>(line.size()) <= column_) line.resize(column_ + 1, blank());
    line[static_cast<std::size_t>(column_)] = {character, foreground(), background()};
    ++column_;
  }

  void carriage_return() { column_ = 0; }
  void line_feed() { ++row_; }
  void tab() { column_ = std::min(columns_ - 1, (column_ / tab_width + 1) * tab_width); }

  // A fresh screen, the cursor at its top left: nothing drawn yet is lost.
  void clear_screen() {
    if (!screens_.back().lines.empty()) screens_.emplace_back();
    row_ = column_ = 0;
  }

  void set_pipe_colour(int code) {
    if (code < 16) {
      foreground_ = code & 7;
      bold_ = code >= 8;
      bright_foreground_ = false;
    } else {
      background_ = code - 16;
      blink_ = bright_background_ = false;
    }
  }

  // ESC [ parameters final: the sequences that ANSI art uses; any other is passed over.
  void control(const std::vector<int>& parameters, char final) {
    auto parameter = [&](std::size_t index, int otherwise) {
      return index < parameters.size() && parameters[index] > 0 ? parameters[index] : otherwise;
    };
    switch (final) {
      case 'm': select_graphic_rendition(parameters); break;
      case 'A': row_ = std::max(0, row_ - parameter(0, 1)); break;
      case 'B': row_ += parameter(0, 1); break;
      case 'C': column_ = std::min(columns_ - 1, column_ + parameter(0, 1)); break;
      case 'D': column_ = std::max(0, std::min(column_, columns_ - 1) - parameter(0, 1)); break;
      case 'H':
      case 'f':
        row_ = parameter(0, 1) - 1;
        column_ = std::min(columns_, parameter(1, 1)) - 1;
        break;
      case 's': saved_row_ = row_, saved_column_ = column_; break;
      case 'u': row_ = saved_row_, column_ = saved_column_; break;
      case 'J':
        if (parameter(0, 0) == 2)
          clear_screen();
        else
          erase_below();
        break;
      case 'K': erase_in_line(parameter(0, 0)); break;
      default: break;  // not one that moves or colours the art
    }
  }

 private:
  int foreground() const { return foreground_ + (bold_ || bright_foreground_ ? 8 : 0); }
  int background() const { return background_ + (blink_ || bright_background_ ? 8 : 0); }
  Cell blank() const { return {U' ', default_foreground, background()}; }

  std::vector<Cell>& line_at(int row) {
    std::vector<std::vector<Cell>>& lines = screens_.back().lines;
    if (static_cast<int>(lines.size()) <= row) lines.resize(static_cast<std::size_t>(row) + 1);
    return lines[static_cast<std::size_t>(row)];
  }

  void select_graphic_rendition(const std::vector<int>& parameters) {
    if (parameters.empty()) reset();
    for (int value : parameters) {
      if (value == 0) {
        reset();
      } else if (value == 1) {
        bold_ = true;
      } else if (value == 5 || value == 6) {
        blink_ = true;
      } else if (value == 22) {
        bold_ = false;
      } else if (value == 25) {
        blink_ = false;
      } else if (value >= 30 && value <= 37) {
        set_foreground(palette_of_sgr(value - 30), false);
      } else if (value == 39) {
        set_foreground(default_foreground, false);
      } else if (value >= 40 && value <= 47) {
        set_background(palette_of_sgr(value - 40), false);
      } else if (value == 49) {
        set_background(default_background, false);
      } else if (value >= 90 && value <= 97) {
        set_foreground(palette_of_sgr(value - 90), true);
      } else if (value >= 100 && value <= 107) {
        set_background(palette_of_sgr(value - 100), true);
      }
    }
  }

  void set_foreground(int colour, bool bright) {
    foreground_ = colour;
    bright_foreground_ = bright;
  }

  void set_background(int colour, bool bright) {
    background_ = colour;
    bright_background_ = bright;
  }

  void reset() {
    foreground_ = default_foreground;
    background_ = default_background;
    bold_ = blink_ = bright_foreground_ = bright_background_ = false;
  }

  void erase_in_line(int which) {
    std::vector<Cell>& line = line_at(row_);
    std::size_t from = which == 0 ? static_cast<std::size_t>(column_) : 0;
    std::size_t to = which == 1 ? static_cast<std::size_t>(column_) + 1 : line.size();
    if (which == 0 && background() == default_background) {
      line.resize(std::min(line.size(), from));
      return;
    }
    if (which != 1) to = static_cast<std::size_t>(columns_);
    if (line.size() < to) line.resize(to, blank());
    std::fill(line.begin() + static_cast<std::ptrdiff_t>(from),
              line.begin() + static_cast<std::ptrdiff_t>(to), blank());
  }

  void erase_below() {
    erase_in_line(0);
    std::vector<std::vector<Cell>>& lines = screens_.back().lines;
    if (static_cast<int>(lines.size()) > row_ + 1) lines.resize(static_cast<std::size_t>(row_) + 1);
  }

  int columns_;
  std::vector<Screen> screens_;
  int row_ = 0;
  int column_ = 0;
  int saved_row_ = 0;
  int saved_column_ = 0;
  int foreground_ = default_foreground;
  int background_ = default_background;
  bool bold_ = false;               ///< SGR 1: the bright form of the foreground.
  bool blink_ = false;              ///< SGR 5: the bright form of the background, as in art.
  bool bright_foreground_ = false;  ///< SGR 90 to 97.
  bool bright_background_ = false;  ///< SGR 100 to 107.
};

std::uint16_t little_endian(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

Sauce without_sauce(std::string_view bytes) {
  constexpr std::size_t record = 128;
  constexpr std::size_t comment_line = 64;
  if (bytes.size() < record || bytes.substr(bytes.size() - record, 7) != "SAUCE00") {
    return {bytes, 0};
  }
  std::string_view sauce = bytes.substr(bytes.size() - record);
  std::string_view content = bytes.substr(0, bytes.size() - record);
  std::size_t comments = static_cast<unsigned char>(sauce[104]);
  std::size_t block = 5 + comments * comment_line;
  if (comments > 0 && content.size() >= block &&
      content.substr(content.size() - block, 5) == "COMNT") {
    content.remove_suffix(block);
  }
  if (!content.empty() && content.back() == end_mark) content.remove_suffix(1);
  // A character file (data type 1) of ASCII, ANSI or ANSiMation (file types 0 to 2) gives its
  // width in TInfo1.
  int columns = 0;
  if (sauce[94] == 1 && static_cast<unsigned char>(sauce[95]) <= 2)
    columns = little_endian(sauce, 96);
  return {content, columns};
}

std::vector<Screen> screens_of(std::string_view bytes) {
  Sauce sauce = without_sauce(bytes);
  std::string_view display = sauce.content;
  Terminal terminal(sauce.columns > 0 ? sauce.columns : default_columns);
  std::size_t next = 0;
  while (next < display.size()) {
    std::string_view rest = display.substr(next);
    char byte = rest[0];
    if (rest.substr(0, box::screen_code.size()) == box::screen_code) {
      terminal.clear_screen();
      next += box::screen_code.size();
      continue;
    }
    if (byte == box::pipe && rest.size() >= box::pipe_code_length && is_digit(rest[1]) &&
        is_digit(rest[2]) && (rest[1] - '0') * 10 + (rest[2] - '0') <= 23) {
      terminal.set_pipe_colour((rest[1] - '0') * 10 + (rest[2] - '0'));
      next += box::pipe_code_length;
      continue;
    }
    if (byte == box::caret && rest.size() >= box::caret_code_length) {
      next += box::caret_code_length;
      continue;
    }
    if (byte == escape && rest.size() >= 2 && rest[1] == '[') {
      std::vector<int> parameters;
      std::size_t at = 2;
      int value = -1;
      while (at < rest.size() && (is_digit(rest[at]) || rest[at] == ';' || rest[at] == '?')) {
        if (rest[at] == ';') {
          parameters.push_back(std::max(value, 0));
          value = -1;
        } else if (is_digit(rest[at])) {
          value = std::max(value, 0) * 10 + (rest[at] - '0');
        }
        ++at;
      }
      if (value >= 0) parameters.push_back(value);
      if (at < rest.size()) terminal.control(parameters, rest[at]);
      next += at + 1;
      continue;
    }
    if (byte == end_mark) break;  // the end of the data, as for DOS
    if (byte == '\r') {
      terminal.carriage_return();
    } else if (byte == '\n') {
      terminal.line_feed();
    } else if (byte == '\t') {
      terminal.tab();
    } else {
      terminal.put(cp437_character(static_cast<unsigned char>(byte)));
    }
    ++next;
  }
  return std::move(terminal).finished();
}
