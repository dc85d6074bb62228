#ifndef TAVOK_VIEW_SAUCE_H
#define TAVOK_VIEW_SAUCE_H

#include <string>
#include <string_view>

// The SAUCE record that ANSI art carries at its end: read to learn how the art is drawn, and
// written for the ANSI files and pictures that tavok-view makes.

/// The widest screen drawn: a SAUCE record that gives more is drawn this wide.
inline constexpr int widest_screen = 255;

/// The bytes without a SAUCE record at their end (and the 0x1A and comment block before it),
/// and what the record says of the screen.
struct Sauce {
  std::string_view content;  ///< What is shown.
  bool found = false;        ///< A SAUCE record was there.
  int columns = 0;           ///< The width of an ANSI file the record gives, or 0.
  bool ice = false;          ///< The record asks for iCE colours.
  bool nine_pixel = false;   ///< The record asks for 9-pixel letter spacing (VGA's gap).
  std::string_view font;     ///< The name of the font the record asks for, or empty.
};

/// Finds a SAUCE record at the end of the bytes.
Sauce without_sauce(std::string_view bytes);

/// The width the bytes are drawn at: a SAUCE record's (at most widest_screen), or 80.
int columns_of(std::string_view bytes);

/// What a SAUCE record written for an ANSI file says.
struct SauceFields {
  std::string_view title;   ///< Cut to 35 characters.
  std::string_view date;    ///< "CCYYMMDD".
  std::size_t size = 0;     ///< Bytes of the file before the record.
  int columns = 80;         ///< Its width.
  int rows = 0;             ///< Its rows (at least 1 is written).
  bool ice = false;         ///< iCE colours.
  bool nine_pixel = false;  ///< 9-pixel letter spacing.
  std::string_view font;    ///< The font's name, or empty (cut to 22 bytes).
};

/// The record of a character file of ANSI, after the 0x1A that goes before it.
std::string sauce_record(const SauceFields& fields);

#endif
