#ifndef TAVOK_VIEW_PEN_H
#define TAVOK_VIEW_PEN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/screens.h"

/// The colours that a caller's terminal writes in, as the pipe codes, the SGR sequences and
/// the 24-bit colour sequences of a file choose them.
class Pen {
 public:
  /// A blank cell in the current colours, on a screen in iCE colours or not.
  Cell cell(bool ice) const;

  /// What an erase leaves: a blank in the current background (and blink, as a terminal does)
  /// with the default foreground.
  Cell blank(bool ice) const;

  /// A pipe code, 0 to last_pipe_code: a foreground (its bright form from 8 up), or from
  /// first_background_pipe_code a background.
  void set_pipe_colour(int code);

  /// ESC [ parameters m.
  void select_graphic_rendition(const std::vector<int>& parameters);

  /// ESC [ 1;R;G;B t gives the foreground 24 bits, ESC [ 0;R;G;B t the background; other
  /// sequences that end in "t" move a terminal's window and are passed over.
  void set_true_colour(const std::vector<int>& parameters);

 private:
  void select_one(int value);
  std::size_t select_extended_colour(const std::vector<int>& parameters, std::size_t at,
                                     bool foreground);
  void set_foreground(int colour, bool bright);
  void set_background(int colour, bool bright);
  void reset();

  int foreground_ = Cell{}.foreground;
  int background_ = Cell{}.background;
  bool bold_ = false;                  // SGR 1: the bright form of the foreground
  bool blink_ = false;                 // SGR 5: blink, or in iCE colours the bright background
  bool reverse_ = false;               // SGR 7: foreground and background swapped
  bool bright_foreground_ = false;     // SGR 90 to 97
  bool bright_background_ = false;     // SGR 100 to 107
  std::uint32_t true_foreground_ = 0;  // a 24-bit foreground (true_colour | 0xRRGGBB), or 0
  std::uint32_t true_background_ = 0;  // a 24-bit background, or 0
};

#endif
