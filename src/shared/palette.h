#ifndef TAVOK_SHARED_PALETTE_H
#define TAVOK_SHARED_PALETTE_H

#include <string>

/// The ANSI SGR sequence that sets a foreground and a background from the 16-colour text
/// palette (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, and
/// their bright forms 8 to 15).
inline std::string sgr_of_colours(int foreground, int background) {
  // The palette orders its colours blue, green, cyan, red...; SGR orders them red, green,
  // yellow, blue...
  constexpr int sgr_of_palette[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int foreground_sgr = (foreground >= 8 ? 90 : 30) + sgr_of_palette[foreground & 7];
  int background_sgr = (background >= 8 ? 100 : 40) + sgr_of_palette[background & 7];
  return "\x1b[" + std::to_string(foreground_sgr) + ";" + std::to_string(background_sgr) + "m";
}

#endif
