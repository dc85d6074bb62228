#include "view/preview.h"

#include <array>

#include "shared/palette.h"
#include "view/cp437.h"

namespace {

// The text palette's colours as a VGA card shows them.
constexpr auto vga_colours = std::to_array<const char*>({
    "#000000",
    "#0000AA",
    "#00AA00",
    "#00AAAA",
    "#AA0000",
    "#AA00AA",
    "#AA5500",
    "#AAAAAA",
    "#555555",
    "#5555FF",
    "#55FF55",
    "#55FFFF",
    "#FF5555",
    "#FF55FF",
    "#FFFF55",
    "#FFFFFF",
});
static_assert(vga_colours.size() == 16, "one colour for each of the text palette's");

std::string escaped(char32_t character) {
  switch (character) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return utf8(character);
  }
}

}  // namespace

std::string terminal_preview(const std::vector<Screen>& screens) {
  std::string out;
  for (std::size_t number = 0; number < screens.size(); ++number) {
    if (number > 0) out += "\x1b[0m\x1b[H\x1b[2J";
    int foreground = -1;
    int background = -1;
    for (const std::vector<Cell>& line : screens[number].lines) {
      for (const Cell& cell : line) {
        if (cell.foreground != foreground || cell.background != background) {
          foreground = cell.foreground;
          background = cell.background;
          out += sgr_of_colours(foreground, background);
        }
        out += utf8(cell.character);
      }
      out += "\x1b[0m\n";
      foreground = background = -1;
    }
  }
  return out + "\x1b[0m";
}

std::string html_preview(const std::vector<Screen>& screens, const std::string& title) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  for (char byte : title)
    out += escaped(static_cast<unsigned char>(byte));
  out +=
      "</title>\n<style>\n"
      "body { background: #202020; margin: 0; padding: 8px; }\n"
      "pre { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; "
      "font-size: 16px; line-height: 1.15; margin: 0 0 16px 0; padding: 4px; "
      "background: #000000; color: #AAAAAA; display: inline-block; }\n"
      "</style></head>\n<body>\n";
  for (const Screen& screen : screens) {
    out += "<pre class=\"screen\">";
    for (std::size_t number = 0; number < screen.lines.size(); ++number) {
      if (number > 0) out += "\n";
      const std::vector<Cell>& line = screen.lines[number];
      std::size_t start = 0;
      while (start < line.size()) {
        std::size_t end = start;
        while (end < line.size() && line[end].foreground == line[start].foreground &&
               line[end].background == line[start].background) {
          ++end;
        }
        out += "<span style=\"color:" + std::string(vga_colours[line[start].foreground]) +
               ";background:" + vga_colours[line[start].background] + "\">";
        for (std::size_t i = start; i < end; ++i)
          out += escaped(line[i].character);
        out += "</span>";
        start = end;
      }
    }
    out += "</pre>\n";
  }
  return out + "</body></html>\n";
}
