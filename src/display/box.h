#ifndef TAVOK_DISPLAY_BOX_H
#define TAVOK_DISPLAY_BOX_H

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

/// Blank, top-left corner, 76 horizontal lines, top-right corner.
inline constexpr std::string_view top_border =
    " \xDA"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xBF";

/// Blank, vertical line, two blanks: what stands before the text area.
inline constexpr std::string_view left_border = " \xB3  ";

/// Vertical line: what stands after the text area.
inline constexpr std::string_view right_border = "\xB3";

/// Blank, bottom-left corner, 76 horizontal lines, bottom-right corner.
inline constexpr std::string_view bottom_border =
    " \xC0"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xD9";

static_assert(top_border.size() == 79 && bottom_border.size() == 79);

}  // namespace box

#endif
