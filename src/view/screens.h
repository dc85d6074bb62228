#ifndef TAVOK_VIEW_SCREENS_H
#define TAVOK_VIEW_SCREENS_H

#include <string_view>
#include <vector>

/// One character on the caller's screen, with its colours from the 16-colour text palette.
struct Cell {
  char32_t character;
  int foreground;  ///< 0 to 15.
  int background;  ///< 0 to 7.
};

/// A screen as the board shows it: its lines of cells.
struct Screen {
  std::vector<std::vector<Cell>> lines;
};

/// What a display file shows: pipe codes "|00" to "|15" set the foreground and "|16" to "|23"
/// the background, a caret and the byte after it take no column, "%CL" starts a fresh screen,
/// CR LF ends a line, and every other byte is its CP437 character.
std::vector<Screen> screens_of(std::string_view display);

#endif
