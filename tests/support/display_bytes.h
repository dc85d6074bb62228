#ifndef TAVOK_TESTS_SUPPORT_DISPLAY_BYTES_H
#define TAVOK_TESTS_SUPPORT_DISPLAY_BYTES_H

#include <string>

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
