#ifndef TAVOK_VIEW_COLOURS_H
#define TAVOK_VIEW_COLOURS_H

#include <array>
#include <cstdint>
#include <string>

/// 0xRRGGBB of each colour of the 16-colour text palette, as a VGA card shows it.
inline constexpr std::array<std::uint32_t, 16> vga_rgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

/// Marks a colour given in 24 bits: `true_colour | 0xRRGGBB`. A cell's 24-bit colour of 0 is
/// none (the palette's colour shows).
inline constexpr std::uint32_t true_colour = 1u << 24;

/// The 24-bit colour `red`, `green`, `blue` (0 to 255 each), marked as such.
constexpr std::uint32_t true_colour_of(int red, int green, int blue) {
  return true_colour | static_cast<std::uint32_t>(red) << 16 |
         static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue);
}

/// The colour of the palette nearest to a 24-bit colour (the least sum of the squares of the
/// differences of red, green and blue; the lower number among equals).
int nearest_of_palette(std::uint32_t colour);

/// The 24-bit colour (without its mark) of entry 16 to 255 of xterm's 256-colour table: a
/// 6 by 6 by 6 cube, then 24 greys (entries 0 to 15 are the palette's own).
std::uint32_t xterm_colour(int number);

/// "#RRGGBB" of a 24-bit colour (its mark ignored).
std::string html_colour(std::uint32_t colour);

#endif
