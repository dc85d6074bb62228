#include "view/screens.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

#include "display/box.h"
#include "shared/palette.h"
#include "view/pen.h"

namespace {

constexpr int tab_width = 8;
constexpr int largest_parameter = 9999;  // more than any screen moves
constexpr std::size_t most_parameters = 32;
constexpr char escape = 0x1B;
constexpr char end_mark = 0x1A;
constexpr char bell = 0x07;
constexpr char backspace = 0x08;
constexpr Cell default_blank{};

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// A row's number from the top of the screen: as many as the bytes have line feeds.
using Line = long long;

// A board's caller's terminal, as far as display files and ANSI art drive it. It holds only
// the page the cursor can still reach; a row that scrolls above it is handed to the sink.
class Terminal {
 public:
  Terminal(ScreenShape shape, const ScreenSink& sink) : shape_(shape), sink_(sink) {}

  // A character at the cursor, which then moves on; writing the last column moves it to the
  // next line at once (the DOS wrap), not at the next character.
  void write(unsigned char glyph) {
    Row& row = row_at(row_);
    auto column = static_cast<std::size_t>(column_);
    if (row.cells.size() <= column) row.cells.resize(column + 1, row.rest);
    Cell cell = pen_.cell(shape_.ice);
    cell.glyph = glyph;
    row.cells[column] = cell;
    if (++column_ == shape_.columns) {
      column_ = 0;
      line_feed();
    }
  }

  void carriage_return() { column_ = 0; }
  void backspace() { column_ = std::max(0, column_ - 1); }

  void line_feed() {
    ++row_;
    if (row_ > bottom_) {  // the page scrolls: the rows above it are final
      bottom_ = row_;
      for (; first_ < top(); ++first_) {
        if (page_.empty()) {
          hand_on(Row{});  // a row that nothing was written to
        } else {
          hand_on(page_.front());
          page_.pop_front();
        }
      }
    }
  }

  void tab() {
    int stop = (column_ / tab_width + 1) * tab_width;
    if (stop < shape_.columns) {
      column_ = stop;
    } else {  // the blanks up to the stop would run past the margin
      column_ = 0;
      line_feed();
    }
  }

  // A fresh screen, the cursor at its top left, painted in the current background. A screen
  // that showed nothing yet is not kept.
  void clear_screen() {
    drop_empty_rows();
    if (begun_ || !page_.empty()) finish();
    empty_rows_ = 0;
    shape_.cleared = true;
    begun_ = false;
    page_.clear();
    first_ = row_ = saved_row_ = 0;
    column_ = saved_column_ = 0;
    bottom_ = screen_rows - 1;
    if (!(pen_.blank(shape_.ice) == default_blank)) {
      for (int row = 0; row < screen_rows; ++row)
        row_at(row).rest = pen_.blank(shape_.ice);
    }
  }

  // ESC [ parameters final: the sequences that ANSI art uses; any other is passed over.
  void control(const std::vector<int>& parameters, char final) {
    auto parameter = [&](std::size_t index, int otherwise) {
      return index < parameters.size() && parameters[index] > 0 ? parameters[index] : otherwise;
    };
    int count = parameter(0, 1);
    switch (final) {
      case 'm': pen_.select_graphic_rendition(parameters); break;
      case 'A': row_ = std::max(top(), row_ - count); break;
      case 'B': row_ = std::min(bottom_, row_ + count); break;
      case 'C': column_ = std::min(shape_.columns - 1, column_ + count); break;
      case 'D': column_ = std::max(0, column_ - count); break;
      case 'H':
      case 'f':
        row_ = top() + std::min(count, screen_rows) - 1;
        column_ = std::min(parameter(1, 1), shape_.columns) - 1;
        break;
      case 's': saved_row_ = row_, saved_column_ = column_; break;
      case 'u': row_ = std::max(top(), saved_row_), column_ = saved_column_; break;
      case 'J': erase_in_page(parameters.empty() ? 0 : parameters[0]); break;
      case 'K': erase_in_line(parameters.empty() ? 0 : parameters[0]); break;
      case 't': pen_.set_true_colour(parameters); break;
      default: break;  // not one that moves or colours the art
    }
  }

  // The colours it writes in.
  Pen& pen() { return pen_; }

  // Hands on the rows still held: the page, down to its last row that shows anything.
  void finish() {
    drop_empty_rows();
    for (const Row& row : page_)
      hand_on(row);
    if (!begun_) sink_.begin_screen(shape_);
  }

 private:
  Line top() const { return bottom_ - (screen_rows - 1); }

  void drop_empty_rows() {
    while (!page_.empty() && page_.back().cells.empty() && page_.back().rest == default_blank)
      page_.pop_back();
  }

  // Rows that show nothing are held back as a count until a row that shows something follows
  // them: the screen ends with its last row that shows anything, however it scrolled.
  void hand_on(const Row& row) {
    if (row.cells.empty() && row.rest == default_blank) {
      ++empty_rows_;
      return;
    }
    if (!begun_) sink_.begin_screen(shape_);
    begun_ = true;
    for (; empty_rows_ > 0; --empty_rows_)
      sink_.row(Row{});
    sink_.row(row);
  }

  // The row of the page, made (with the rows above it) where nothing was written yet.
  Row& row_at(Line row) {
    while (first_ + static_cast<Line>(page_.size()) <= row)
      page_.emplace_back();
    return page_[static_cast<std::size_t>(row - first_)];
  }

  // EL: 0 from the cursor to the end of the row, 1 from its start to the cursor, 2 all of it.
  void erase_in_line(int which) { erase_row(row_, which); }

  void erase_row(Line number, int which) {
    Row& row = row_at(number);
    auto column = static_cast<std::size_t>(column_);
    if (which == 0) {
      if (row.cells.size() > column) {
        row.cells.resize(column);
      } else {
        row.cells.resize(column, row.rest);
      }
      row.rest = pen_.blank(shape_.ice);
    } else if (which == 1) {
      if (row.cells.size() <= column) row.cells.resize(column + 1, row.rest);
      std::fill(row.cells.begin(), row.cells.begin() + static_cast<std::ptrdiff_t>(column) + 1,
                pen_.blank(shape_.ice));
    } else if (which == 2) {
      row.cells.clear();
      row.rest = pen_.blank(shape_.ice);
    }
  }

  // ED: 0 from the cursor to the end of the page, 1 from its top to the cursor, 2 all of it.
  void erase_in_page(int which) {
    if (which == 2) {
      clear_screen();
    } else if (which == 0) {
      erase_row(row_, 0);
      for (Line row = row_ + 1; row <= bottom_; ++row)
        erase_row(row, 2);
    } else if (which == 1) {
      for (Line row = top(); row < row_; ++row)
        erase_row(row, 2);
      erase_row(row_, 1);
    }
  }

  ScreenShape shape_;
  const ScreenSink& sink_;
  bool begun_ = false;             // the sink was told of this screen
  long empty_rows_ = 0;            // rows that show nothing, not yet handed on
  std::deque<Row> page_;           // the rows from first_ down that the cursor can still change
  Line first_ = 0;                 // the screen row of page_.front()
  Line bottom_ = screen_rows - 1;  // the page's last row: the lowest a line feed reached
  Line row_ = 0;
  int column_ = 0;
  Line saved_row_ = 0;
  int saved_column_ = 0;
  Pen pen_;
};

// The pipe code at the start of the bytes ("|00" to "|23"), or -1.
int pipe_code(std::string_view rest) {
  if (rest.size() < static_cast<std::size_t>(box::pipe_code_length) || rest[0] != box::pipe) {
    return -1;
  }
  return pipe_colour_code(rest[1], rest[2]);
}

// A caret code: the caret and a byte that is shown (not one that moves the cursor or begins a
// sequence) take no column.
bool is_caret_code(std::string_view rest) {
  if (rest.size() < static_cast<std::size_t>(box::caret_code_length) || rest[0] != box::caret)
    return false;
  char next = rest[1];
  return next != escape && next != '\r' && next != '\n' && next != '\t' && next != end_mark;
}

bool reads_pipe_codes(std::string_view bytes, const Sauce& sauce, Codes codes) {
  if (codes != Codes::automatic) return codes == Codes::pipe;
  if (sauce.found) return false;
  return bytes.substr(0, box::screen_code.size()) == box::screen_code ||
         bytes.find("\x1b[") == std::string_view::npos;
}

// An ESC [ sequence at the start of the bytes: its parameters and final byte, or (final 0)
// where the end of the data or a byte that has no place in one cut it off.
struct ControlSequence {
  std::size_t length = 0;  // up to its final byte, or up to the byte that cut it off
  char final = 0;
  bool private_marker = false;  // a mode of some terminal's own, or an intermediate byte
};

ControlSequence control_sequence(std::string_view rest, std::vector<int>& parameters) {
  parameters.clear();
  ControlSequence sequence;
  int value = -1;
  std::size_t at = 2;
  for (; at < rest.size(); ++at) {
    auto byte = static_cast<unsigned char>(rest[at]);
    if (is_digit(static_cast<char>(byte))) {
      value = std::min(largest_parameter, std::max(value, 0) * 10 + (byte - '0'));
    } else if (byte == ';') {
      if (parameters.size() < most_parameters) parameters.push_back(std::max(value, 0));
      value = -1;
    } else if ((byte >= 0x3C && byte <= 0x3F) || (byte >= 0x20 && byte <= 0x2F)) {
      sequence.private_marker = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      if (value >= 0 && parameters.size() < most_parameters) parameters.push_back(value);
      sequence.final = static_cast<char>(byte);
      sequence.length = at + 1;
      return sequence;
    } else {
      break;
    }
  }
  sequence.length = at;
  return sequence;
}

}  // namespace

void draw_screens(std::string_view bytes, Codes codes, const ScreenSink& sink) {
  Sauce sauce = without_sauce(bytes);
  std::string_view shown = sauce.content;
  bool pipe_codes = reads_pipe_codes(shown, sauce, codes);
  ScreenShape shape;
  shape.columns = columns_of(bytes);
  shape.ice = sauce.ice;
  shape.nine_pixel = sauce.nine_pixel;
  shape.font = sauce.font;
  Terminal terminal(shape, sink);
  std::vector<int> parameters;
  for (std::size_t next = 0; next < shown.size();) {
    std::string_view rest = shown.substr(next);
    char byte = rest[0];
    if (pipe_codes) {
      if (rest.substr(0, box::screen_code.size()) == box::screen_code) {
        terminal.clear_screen();
        next += box::screen_code.size();
        continue;
      }
      if (int code = pipe_code(rest); code >= 0) {
        terminal.pen().set_pipe_colour(code);
        next += box::pipe_code_length;
        continue;
      }
      if (is_caret_code(rest)) {
        next += box::caret_code_length;
        continue;
      }
    }
    if (byte == escape && rest.size() >= 2 && rest[1] == '[') {
      // A sequence cut off shows nothing of itself; the byte that cut it off counts as itself.
      ControlSequence sequence = control_sequence(rest, parameters);
      if (sequence.final != 0 && !sequence.private_marker)
        terminal.control(parameters, sequence.final);
      next += sequence.length;
      continue;
    }
    if (byte == end_mark) break;  // the end of the data, as for DOS
    switch (byte) {
      case '\r': terminal.carriage_return(); break;
      case '\n': terminal.line_feed(); break;
      case '\t': terminal.tab(); break;
      case backspace: terminal.backspace(); break;
      case bell: break;  // a beep, no column
      default: terminal.write(static_cast<unsigned char>(byte)); break;
    }
    ++next;
  }
  terminal.finish();
}

std::vector<Screen> screens_of(std::string_view bytes, Codes codes) {
  std::vector<Screen> screens;
  ScreenSink sink{[&](const ScreenShape& shape) {
                    screens.push_back({shape, {}});
                  },
                  [&](const Row& row) { screens.back().rows.push_back(row); }};
  draw_screens(bytes, codes, sink);
  return screens;
}
