#ifndef TAVOK_SHARED_PALETTE_H
#define TAVOK_SHARED_PALETTE_H

#include <array>
#include <string>

/// The ANSI SGR colour (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white)
/// of each of the 16-colour text palette's eight base colours (0 black, 1 blue, 2 green,
/// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey; 8 to 15 are their bright forms).
inline constexpr std::array<int, 8> sgr_of_palette = {0, 4, 2, 6, 1, 5, 3, 7};

/// The palette's base colour of an ANSI SGR colour: the same table read the other way.
constexpr int palette_of_sgr(int sgr) {
  for (int colour = 0; colour < 8; ++colour) {
    if (sgr_of_palette[static_cast<std::size_t>(colour)] == sgr) return colour;
  }
  return 7;
}

/// The first pipe code that chooses a background: |00 to |15 choose the foreground from the
/// palette, |16 to |23 the background from its eight base colours.
inline constexpr int first_background_pipe_code = 16;

/// The highest pipe code that the board takes for a colour.
inline constexpr int last_pipe_code = first_background_pipe_code + 7;

/// The colour code that the two bytes after a pipe make (0 to last_pipe_code), or -1 where
/// they are not two digits or make a higher number.
constexpr int pipe_colour_code(char tens, char units) {
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
  int code = (tens - '0') * 10 + (units - '0');
  return code <= last_pipe_code ? code : -1;
}

/// The ANSI SGR sequence that sets a foreground and a background from the 16-colour text
/// palette, bright colours as SGR 90 to 97 and 100 to 107.
inline std::string sgr_of_colours(int foreground, int background) {
  int foreground_sgr =
      (foreground >= 8 ? 90 : 30) + sgr_of_palette[static_cast<std::size_t>(foreground & 7)];
  int background_sgr =
      (background >= 8 ? 100 : 40) + sgr_of_palette[static_cast<std::size_t>(background & 7)];
  return "\x1b[" + std::to_string(foreground_sgr) + ";" + std::to_string(background_sgr) + "m";
}

#endif
