#ifndef TAVOK_TESTS_SUPPORT_DISPLAY_BYTES_H
#define TAVOK_TESTS_SUPPORT_DISPLAY_BYTES_H

#include <string>

/// Columns of the box's text area, written out here rather than taken from the program.
inline constexpr std::size_t text_area_width = 74;

/// An entry that fits the text area, filled with blanks to its width; `invisible` bytes of it
/// are codes that take no column.
inline std::string padded(const std::string& entry, std::size_t invisible = 0) {
  return entry + std::string(text_area_width - (entry.size() - invisible), ' ');
}

/// The display file expected for a fitted entry and a colour code, written out byte by byte
/// from the layout rather than from the program's own pieces.
inline std::string expected_display(const std::string& fitted_entry,
                                    const std::string& colour_code = "08") {
  std::string frame = "|" + colour_code;
  std::string rule(76, '\xC4');
  return "%CL\r\n" + frame + " \xDA" + rule + "\xBF\r\n" + frame + " \xB3  " + fitted_entry +
         frame + "\xB3\r\n" + frame + " \xC0" + rule + "\xD9\r\n";
}

#endif
