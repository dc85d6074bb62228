#ifndef TAVOK_DISPLAY_BOX_H
#define TAVOK_DISPLAY_BOX_H

#include <array>
#include <cstddef>
#include <string_view>

// The pieces of the display file's box, in CP437, and the codes of the board software.

namespace box {

/// Columns of the box's text area.
inline constexpr int text_width = 74;

/// Introduces a caret code: the caret and the byte after it take no column.
inline constexpr char caret = '^';

/// Bytes of a caret code.
inline constexpr int caret_code_length = 2;

/// Introduces a pipe code: the pipe and the two bytes after it take no column.
inline constexpr char pipe = '|';

/// Bytes of a pipe code.
inline constexpr int pipe_code_length = 3;

/// The screen code that clears the caller's screen.
inline constexpr std::string_view screen_code = "%CL";

/// The line end of every line written.
inline constexpr std::string_view line_end = "\r\n";

/// Blank, vertical line, two blanks: what stands before the text area.
inline constexpr std::string_view left_border = " \xB3  ";

/// Vertical line: what stands after the text area.
inline constexpr std::string_view right_border = "\xB3";

/// Bytes of a border line, as wide as the line between them: a blank, a corner, the
/// horizontal lines and a corner (79 for the 74-column text area).
inline constexpr std::size_t border_length = left_border.size() + text_width + right_border.size();

/// A border line between two corners.
constexpr std::array<char, border_length> border_between(char left_corner, char right_corner) {
  std::array<char, border_length> line{};
  line.fill('\xC4');  // horizontal line
  line.front() = ' ';
  line[1] = left_corner;
  line.back() = right_corner;
  return line;
}

/// The bytes of the top border, between the corners "┌" and "┐".
inline constexpr std::array<char, border_length> top_border_bytes = border_between('\xDA', '\xBF');

/// The bytes of the bottom border, between the corners "└" and "┘".
inline constexpr std::array<char, border_length> bottom_border_bytes =
    border_between('\xC0', '\xD9');

/// Blank, top-left corner, horizontal lines, top-right corner.
inline constexpr std::string_view top_border{top_border_bytes.data(), border_length};

/// Blank, bottom-left corner, horizontal lines, bottom-right corner.
inline constexpr std::string_view bottom_border{bottom_border_bytes.data(), border_length};

}  // namespace box

#endif
