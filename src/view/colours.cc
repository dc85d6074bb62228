/*
 * Converts between 24-bit colours, the 16-colour palette, xterm's table and HTML text, taking
 * colours apart byte by byte so that the mark in bit 24 does not count.
 */
#include "view/colours.h"

#include <cstdio>

namespace {

int component(std::uint32_t colour, int shift) {
  return static_cast<int>((colour >> shift) & 0xFF);
}

}  // namespace

int nearest_of_palette(std::uint32_t colour) {
  int nearest = 0;
  long least = -1;
  for (int entry = 0; entry < static_cast<int>(vga_rgb.size()); ++entry) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      long difference =
          component(colour, shift) - component(vga_rgb[static_cast<std::size_t>(entry)], shift);
      distance += difference * difference;
    }
    // The strict comparison keeps the lower entry on a tie; -1 means that nothing has been
    // measured yet.
    if (least < 0 || distance < least) {
      least = distance;
      nearest = entry;
    }
  }
  return nearest;
}

std::uint32_t xterm_colour(int number) {
  if (number < 232) {
    auto level = [](int step) {
      return static_cast<std::uint32_t>(step == 0 ? 0 : 55 + 40 * step);
    };
    // Entry 208 gives 192, then steps 5, 2 and 0, then levels 255, 135 and 0: 0xFF8700.
    int cube = number - 16;  // entries 0 to 15 are the palette's, which callers choose as such
    return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
  }
  auto grey = static_cast<std::uint32_t>(8 + 10 * (number - 232));
  return grey << 16 | grey << 8 | grey;
}

std::string html_colour(std::uint32_t colour) {
  // Seven characters and the closing NUL.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", component(colour, 16), component(colour, 8),
                component(colour, 0));
  return text;
}
