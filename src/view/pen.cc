#include "view/pen.h"

#include <algorithm>

#include "shared/palette.h"
#include "view/colours.h"

Cell Pen::cell(bool ice) const {
  int foreground = reverse_ ? background_ : foreground_;
  int background = reverse_ ? foreground_ : background_;
  std::uint32_t true_foreground = reverse_ ? true_background_ : true_foreground_;
  std::uint32_t true_background = reverse_ ? true_foreground_ : true_background_;
  bool bright = bright_background_ || (blink_ && ice);
  Cell cell;
  cell.foreground = static_cast<unsigned char>(
      true_foreground != 0 ? nearest_of_palette(true_foreground)
                           : foreground + (bold_ || bright_foreground_ ? 8 : 0));
  cell.background = static_cast<unsigned char>(
      true_background != 0 ? nearest_of_palette(true_background) : background + (bright ? 8 : 0));
  cell.foreground_rgb = true_foreground;
  cell.background_rgb = true_background;
  cell.blink = blink_ && !ice;
  return cell;
}

Cell Pen::blank(bool ice) const {
  Cell blank = cell(ice);
  blank.foreground = Cell{}.foreground;
  blank.foreground_rgb = 0;
  blank.blink = false;
  return blank;
}

void Pen::set_pipe_colour(int code) {
  if (code < first_background_pipe_code) {
    foreground_ = code & 7;
    bold_ = code >= 8;
    bright_foreground_ = false;
    true_foreground_ = 0;
  } else {
    background_ = code - first_background_pipe_code;
    blink_ = bright_background_ = false;
    true_background_ = 0;
  }
}

void Pen::select_graphic_rendition(const std::vector<int>& parameters) {
  if (parameters.empty()) reset();
  for (std::size_t at = 0; at < parameters.size(); ++at) {
    int value = parameters[at];
    if (value == 38 || value == 48) {
      at += select_extended_colour(parameters, at, value == 38);
    } else {
      select_one(value);
    }
  }
}

void Pen::set_true_colour(const std::vector<int>& parameters) {
  // The first part says which side (0 or 1), so it is within 255 as well.
  if (parameters.size() != 4 || parameters[0] > 1 ||
      std::any_of(parameters.begin(), parameters.end(), [](int part) { return part > 255; })) {
    return;
  }
  (parameters[0] == 1 ? true_foreground_ : true_background_) =
      true_colour_of(parameters[1], parameters[2], parameters[3]);
}

// One SGR parameter. Bold and blink choose the palette's bright half, as iCE colours show, so
// each ends a 24-bit colour of its own side, as any choice from the palette does.
void Pen::select_one(int value) {
  if (value == 0) {
    reset();
  } else if (value == 1) {
    bold_ = true;
    true_foreground_ = 0;
  } else if (value == 5 || value == 6) {
    blink_ = true;
    true_background_ = 0;
  } else if (value == 7) {
    reverse_ = true;
  } else if (value == 22) {
    bold_ = false;
  } else if (value == 25) {
    blink_ = false;
  } else if (value == 27) {
    reverse_ = false;
  } else if (value >= 30 && value <= 37) {
    set_foreground(palette_of_sgr(value - 30), false);
  } else if (value == 39) {
    set_foreground(Cell{}.foreground, false);
  } else if (value >= 40 && value <= 47) {
    set_background(palette_of_sgr(value - 40), false);
  } else if (value == 49) {
    set_background(Cell{}.background, false);
  } else if (value >= 90 && value <= 97) {
    set_foreground(palette_of_sgr(value - 90), true);
  } else if (value >= 100 && value <= 107) {
    set_background(palette_of_sgr(value - 100), true);
  }
}

// xterm's 38;5;N and 38;2;R;G;B (48 for the background) at `at`: the parameters it took after
// its first. A form of it not known takes the rest of the sequence, which cannot be told apart
// from it.
std::size_t Pen::select_extended_colour(const std::vector<int>& parameters, std::size_t at,
                                        bool foreground) {
  auto after = [&](std::size_t offset) {
    return at + offset < parameters.size() && parameters[at + offset] <= 255
               ? parameters[at + offset]
               : -1;
  };
  std::uint32_t colour = 0;
  std::size_t taken = parameters.size() - at - 1;
  if (after(1) == 5 && after(2) >= 0) {
    int number = after(2);
    if (number < 16) {  // the palette's own, as 30 to 37 and 90 to 97
      foreground ? set_foreground(palette_of_sgr(number & 7), number >= 8)
                 : set_background(palette_of_sgr(number & 7), number >= 8);
      return 2;
    }
    colour = true_colour | xterm_colour(number);
    taken = 2;
  } else if (after(1) == 2 && after(2) >= 0 && after(3) >= 0 && after(4) >= 0) {
    colour = true_colour_of(after(2), after(3), after(4));
    taken = 4;
  }
  if (colour != 0) (foreground ? true_foreground_ : true_background_) = colour;
  return taken;
}

void Pen::set_foreground(int colour, bool bright) {
  foreground_ = colour;
  bright_foreground_ = bright;
  true_foreground_ = 0;
}

void Pen::set_background(int colour, bool bright) {
  background_ = colour;
  bright_background_ = bright;
  true_background_ = 0;
}

void Pen::reset() { *this = Pen(); }
