#include "view/preview.h"

#include <array>
#include <memory>

#include "shared/palette.h"
#include "shared/shown_line.h"
#include "view/colours.h"
#include "view/cp437.h"

namespace {

// For text between tags: quotation marks pass through unescaped, so the result does not suit an
// attribute value.
std::string escaped(char32_t character) {
  switch (character) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return utf8(character);
  }
}

// The full block, which fills its cell with the foreground.
constexpr unsigned char full_block = 0xDB;

// The SGR sequence of a cell's colours for a terminal: the palette's, then where the cell has
// 24-bit colours, xterm's sequences of them (a terminal without them keeps the palette's).
std::string terminal_colours(const Cell& cell) {
  std::string sgr = sgr_of_colours(cell.foreground, cell.background);
  for (auto [introducer, colour] :
       {std::pair{38, cell.foreground_rgb}, {48, cell.background_rgb}}) {
    if (colour == 0) continue;
    sgr += "\x1b[" + std::to_string(introducer) + ";2;" + std::to_string(colour >> 16 & 0xFF) +
           ";" + std::to_string(colour >> 8 & 0xFF) + ";" + std::to_string(colour & 0xFF) + "m";
  }
  return sgr;
}

// How a cell looks on the page: its colours as 24 bits, and blink.
struct PageLook {
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  bool blink = false;
  bool painted = false;  ///< Its background shows the glyph, which is drawn unseen.
  bool operator==(const PageLook&) const = default;
};

// A full block is its cell's background in the foreground colour, its glyph kept unseen for
// copying: the edges of a browser font's glyphs would leave faint seams between blocks. A
// blinking one is drawn as a glyph, which must go dark.
PageLook page_look(const Cell& cell) {
  PageLook look;
  look.foreground = cell.foreground_rgb != 0 ? cell.foreground_rgb : vga_rgb[cell.foreground];
  look.background = cell.background_rgb != 0 ? cell.background_rgb : vga_rgb[cell.background];
  look.blink = cell.blink;
  if (cell.glyph == full_block && !cell.blink) {
    look.background = look.foreground;
    look.painted = true;
  }
  return look;
}

// The cells of a row as shown: those written, then the rest up to the right margin where an
// erase coloured it.
std::vector<Cell> shown_cells(const Row& row, int columns) {
  std::vector<Cell> cells = row.cells;
  // A default `rest` means that nothing coloured the margin, so the row stays short; otherwise 10
  // cells in an 80-column screen gain 70 copies of `rest`.
  if (!(row.rest == Cell{}) && static_cast<int>(cells.size()) < columns)
    cells.resize(static_cast<std::size_t>(columns), row.rest);
  return cells;
}

// What every sink of a writer shares: the shape of the screen under way.
struct Writing {
  ScreenShape shape;
  bool first_screen = true;
  bool first_row = true;
};

}  // namespace

ScreenSink terminal_sink(std::string& out) {
  auto writing = std::make_shared<Writing>();
  return {[&out, writing](const ScreenShape& shape) {
            if (!writing->first_screen) out += "\x1b[0m\x1b[H\x1b[2J";
            writing->first_screen = false;
            writing->shape = shape;
          },
          [&out, writing](const Row& row) {
            std::vector<Cell> cells = shown_cells(row, writing->shape.columns);
            for (std::size_t i = 0; i < cells.size(); ++i) {
              const Cell& cell = cells[i];
              if (i == 0 || !looks_alike(cell, cells[i - 1])) {
                if (i > 0 && cells[i - 1].blink && !cell.blink) out += "\x1b[25m";
                if (cell.blink && (i == 0 || !cells[i - 1].blink)) out += "\x1b[5m";
                out += terminal_colours(cell);
              }
              out += utf8(cp437_character(cell.glyph));
            }
            out += "\x1b[0m\n";
          }};
}

std::string terminal_preview(const std::vector<Screen>& screens) {
  std::string out;
  ScreenSink sink = terminal_sink(out);
  for (const Screen& screen : screens) {
    sink.begin_screen(screen.shape);
    for (const Row& row : screen.rows)
      sink.row(row);
  }
  return out + "\x1b[0m";
}

std::string html_head(const std::string& title) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  // The name as the host spells it (UTF-8), its control bytes shown by their numbers.
  std::string shown = shown_on_one_line(title);
  shown.pop_back();  // its line feed
  for (char byte : shown)
    out += byte == '&' || byte == '<' || byte == '>' ? escaped(static_cast<unsigned char>(byte))
                                                     : std::string(1, byte);
  return out +
         "</title>\n<style>\n"
         "body { background: #202020; margin: 0; padding: 8px; }\n"
         "pre { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; "
         "font-size: 16px; line-height: 1.15; margin: 0 0 16px 0; padding: 4px; "
         "background: #000000; color: #AAAAAA; display: inline-block; }\n"
         // Each run of colour is as tall as its row, so that the backgrounds of the rows meet
         // whatever the font's height.
         "pre span { display: inline-block; height: 1.15em; vertical-align: top; }\n"
         ".blink { animation: blink 1s steps(1) infinite; }\n"
         "@keyframes blink { 50% { color: transparent; } }\n"
         "</style></head>\n<body>\n";
}

ScreenSink html_sink(std::string& out) {
  auto writing = std::make_shared<Writing>();
  return {[&out, writing](const ScreenShape& shape) {
            if (!writing->first_screen) out += "</pre>\n";
            // The line end after <pre> is dropped by browsers: without it a first row with
            // nothing in it would be lost.
            out += "<pre class=\"screen\">\n";
            writing->first_screen = false;
            writing->first_row = true;
            writing->shape = shape;
          },
          [&out, writing](const Row& row) {
            if (!writing->first_row) out += "\n";
            writing->first_row = false;
            std::vector<Cell> cells = shown_cells(row, writing->shape.columns);
            std::size_t start = 0;
            while (start < cells.size()) {
              PageLook look = page_look(cells[start]);
              std::size_t end = start;
              while (end < cells.size() && page_look(cells[end]) == look)
                ++end;
              out += std::string("<span ") + (look.blink ? "class=\"blink\" " : "") +
                     "style=\"color:" +
                     (look.painted ? std::string("transparent") : html_colour(look.foreground)) +
                     ";background:" + html_colour(look.background) + "\">";
              for (std::size_t i = start; i < end; ++i)
                out += escaped(cp437_character(cells[i].glyph));
              out += "</span>";
              start = end;
            }
          }};
}

std::string html_tail() { return "</pre>\n</body></html>\n"; }

std::string html_preview(const std::vector<Screen>& screens, const std::string& title) {
  std::string out = html_head(title);
  ScreenSink sink = html_sink(out);
  for (const Screen& screen : screens) {
    sink.begin_screen(screen.shape);
    for (const Row& row : screen.rows)
      sink.row(row);
  }
  // Without screens no pre was opened, so the page is closed without html_tail's closing tag for
  // one.
  return out + (screens.empty() ? "</body></html>\n" : html_tail());
}
