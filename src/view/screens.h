#ifndef TAVOK_VIEW_SCREENS_H
#define TAVOK_VIEW_SCREENS_H

#include <string_view>
#include <vector>

/// One character on the caller's screen, with its colours from the 16-colour text palette.
struct Cell {
  char32_t character;
  int foreground;  ///< 0 to 15.
  int background;  ///< 0 to 15 (8 to 15 where blinking shows as a bright background).
};

/// A screen as the board shows it: its lines of cells, each as long as its last cell written.
struct Screen {
  std::vector<std::vector<Cell>> lines;
};

/// What a display file or an ANSI file shows on a board's terminal of `columns` columns (80,
/// or the width a SAUCE record gives): pipe codes "|00" to "|15" set the foreground and "|16"
/// to "|23" the background, a caret and the byte after it take no column, "%CL" and ESC [2J
/// start a fresh screen, ESC [ sequences colour and move the cursor (SGR with bold as the
/// bright foreground and blink as the bright background, CUU, CUD, CUF, CUB, CUP, save and
/// restore, ED, EL), CR, LF and tab move it, a line wraps after the last column, a SAUCE
/// record and the 0x1A before it are not shown, and every other byte is its CP437 character.
std::vector<Screen> screens_of(std::string_view bytes);

/// The bytes without a SAUCE record at their end (and the 0x1A and comment block before it),
/// and the number of columns the record gives, or 0.
struct Sauce {
  std::string_view content;  ///< What is shown.
  int columns = 0;           ///< The width of an ANSI file the record gives, or 0.
};

/// Finds a SAUCE record at the end of the bytes.
Sauce without_sauce(std::string_view bytes);

#endif
