#ifndef TAVOK_VIEW_ANSI_EXPORT_H
#define TAVOK_VIEW_ANSI_EXPORT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "view/screens.h"

/// A standard ANSI file of screens, as it is written: for a board that reads ANSI and no pipe
/// codes, and for the picture drawer.
struct AnsiForm {
  std::string bytes;          ///< The file so far, or what is not yet sent of it.
  std::size_t sent = 0;       ///< The bytes already sent on before `bytes`.
  int columns = 80;           ///< The width of the terminal it is for.
  bool for_picture = false;   ///< For the picture drawer, not a board (see ansi_sink).
  int rows = 0;               ///< The rows written.
  bool ice = false;           ///< A screen in iCE colours was written.
  bool nine_pixel = false;    ///< The first screen that named a font or 9-pixel spacing asked
                              ///< for 9 pixels.
  std::string font;           ///< The font that screen named, or empty.
  bool true_colours = false;  ///< 24-bit colours were written (for the drawer only).
};

/// A sink that writes the screens into the form, from their cells: one SGR (the whole state)
/// where the colours change, every row written out, a row coloured to the right margin by an
/// erase written as blanks, and rows ending in CR LF, but for a full row (the terminal has
/// wrapped by then, as DOS terminals do). A cell showing ESC is written as a blank, which no
/// terminal takes for a sequence. For a board, a screen that begun with a clear begins with
/// one; a bright background is blink in iCE colours and SGR 100 to 107 elsewhere; 24-bit
/// colours are the palette's nearest. For the drawer, a 24-bit colour that the palette lacks,
/// and a bright background outside iCE colours, are ESC [ 0;R;G;B t (the foreground's
/// ESC [ 1;R;G;B t) after the SGR, and blink is the cell as it shows between blinks.
ScreenSink ansi_sink(AnsiForm& form);

/// What ends the form: a reset.
void finish_ansi(AnsiForm& form);

/// The screens as a standard ANSI file for an 80-column terminal, with the clears.
std::string ansi_of(const std::vector<Screen>& screens);

/// A SAUCE record for an ANSI file (its size, width, rows, iCE colours, letter spacing and
/// font), with the title (cut to 35 characters) and the date ("CCYYMMDD"), and the 0x1A that
/// goes before it.
std::string sauce_for(const AnsiForm& form, std::string_view title, std::string_view date);

#endif
