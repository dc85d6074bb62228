#ifndef TAVOK_VIEW_SCREENS_H
#define TAVOK_VIEW_SCREENS_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/sauce.h"

/// One character cell of the caller's screen: a CP437 byte in colours of the 16-colour text
/// palette.
struct Cell {
  unsigned char glyph = ' ';         ///< The CP437 byte shown.
  unsigned char foreground = 7;      ///< 0 to 15.
  unsigned char background = 0;      ///< 0 to 7, or 8 to 15 in iCE colours (or from SGR 100-107).
  bool blink = false;                ///< Blinks (blink outside iCE colours).
  std::uint32_t foreground_rgb = 0;  ///< A 24-bit foreground (true_colour | 0xRRGGBB) that
                                     ///< `foreground`, its nearest in the palette, stands for;
                                     ///< or 0.
  std::uint32_t background_rgb = 0;  ///< A 24-bit background, as `foreground_rgb`; or 0.
  bool operator==(const Cell&) const = default;
};

/// True when two cells show their glyphs in the same colours (and blink alike).
inline bool looks_alike(const Cell& a, const Cell& b) {
  return a.foreground == b.foreground && a.background == b.background && a.blink == b.blink &&
         a.foreground_rgb == b.foreground_rgb && a.background_rgb == b.background_rgb;
}

/// One row of a screen.
struct Row {
  std::vector<Cell> cells;  ///< From the left margin to the last cell written.
  Cell rest;                ///< What every column after them shows, up to the right margin.
};

/// The size and colour mode of a screen.
struct ScreenShape {
  int columns = 80;         ///< Where a row wraps.
  bool ice = false;         ///< Blink shows as the bright background (iCE colours).
  bool cleared = false;     ///< The screen was begun by a clear (a screen code or ESC [2J).
  bool nine_pixel = false;  ///< Drawn with VGA's 9-pixel letter spacing (a SAUCE record's).
  std::string font;         ///< The font a SAUCE record names, or empty.
};

/// A whole screen: its shape and its rows, down to the last that shows anything.
struct Screen {
  ScreenShape shape;
  std::vector<Row> rows;
};

/// Which board codes a file's bytes carry besides ANSI sequences.
enum class Codes {
  automatic,  ///< Pipe codes, unless the file has a SAUCE record or ESC [ sequences.
  pipe,       ///< Pipe codes "|00" to "|23", caret codes and the screen code "%CL".
  none,       ///< None: plain ANSI art, every "|", "^" and "%" shown.
};

/// Where the screens go as they are drawn: each screen's beginning, then its rows from the
/// top, each as soon as nothing can change it any more.
struct ScreenSink {
  std::function<void(const ScreenShape&)> begin_screen;  ///< A screen begins.
  std::function<void(const Row&)> row;                   ///< Its next row, finished.
};

/// The rows of a DOS text screen, as the callers' terminals show it.
inline constexpr int screen_rows = 25;

/// Draws one file's bytes as a board's caller sees them on a terminal of its width (80, or
/// what a SAUCE record gives), and hands each row to the sink as it is finished. The terminal
/// is a DOS one (as ANSI.SYS and the board terminals behave): writing the last column moves
/// the cursor to the next line at once; the cursor stays inside a page of 25 rows that the
/// line feeds scroll down the art, so that only that page is ever held; CR, LF, BS, BEL and
/// tab move it; the ESC [ sequences of ANSI art colour (SGR, with xterm's 256 and 24-bit
/// colours, and the 24-bit colours ESC [ 1;R;G;B t and ESC [ 0;R;G;B t of the foreground and
/// background), move (CUU, CUD, CUF, CUB, CUP, save and restore) and erase (ED, EL) with the
/// current background; others are passed over.
void draw_screens(std::string_view bytes, Codes codes, const ScreenSink& sink);

/// Every screen of the bytes, held whole (for small files and tests).
std::vector<Screen> screens_of(std::string_view bytes, Codes codes = Codes::automatic);

#endif
