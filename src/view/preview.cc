/*
 * Shows screens of CP437 cells in two forms: UTF-8 text with colour sequences for a terminal, and
 * an HTML page with one pre element for a screen. Both sinks append to a string the caller owns
 * and keep a shared Writing between calls, so begin_screen has to come before the rows of its
 * screen. A row is first widened by shown_cells, then cut into runs of one look, so that colours
 * are stated once for a run. For HTML, html_head goes before the sink's output and html_tail after
 * it.
 */
#include "view/preview.h"

#include <array>
#include <memory>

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
// Cell colours index the table directly, so it must cover 0 to 15.
static_assert(vga_colours.size() == 16, "one colour for each of the text palette's");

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

// The glyph is left out on purpose: cells with different characters still belong to one run.
bool same_look(const Cell& a, const Cell& b) {
  return a.foreground == b.foreground && a.background == b.background && a.blink == b.blink;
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
  // Owned by both functions, so it lives as long as the sink; `out` is only referenced and must
  // outlive it.
  auto writing = std::make_shared<Writing>();
  return {[&out, writing](const ScreenShape& shape) {
            // The reset comes before the clear, so that the cleared screen does not take on a
            // leftover background. The first screen clears nothing, which keeps what the terminal
            // already shows.
            if (!writing->first_screen) out += "\x1b[0m\x1b[H\x1b[2J";
            writing->first_screen = false;
            writing->shape = shape;
          },
          [&out, writing](const Row& row) {
            std::vector<Cell> cells = shown_cells(row, writing->shape.columns);
            for (std::size_t i = 0; i < cells.size(); ++i) {
              const Cell& cell = cells[i];
              // The first cell states its colours even if the row above ended in the same ones,
              // because each row ends with a reset.
              if (i == 0 || !same_look(cell, cells[i - 1])) {
                // sgr_of_colours sets colours and leaves blink alone, so blink is switched
                // separately, and only where it changes. Two blinking cells of different colours
                // get one ESC[5m and two colour sequences.
                if (i > 0 && cells[i - 1].blink && !cell.blink) out += "\x1b[25m";
                if (cell.blink && (i == 0 || !cells[i - 1].blink)) out += "\x1b[5m";
                out += sgr_of_colours(cell.foreground, cell.background);
              }
              out += utf8(cp437_character(cell.glyph));
            }
            // Reset before the line feed, so that a background does not spill into the next line
            // if the terminal scrolls.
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
  for (char byte : title)
    out += escaped(static_cast<unsigned char>(byte));
  return out +
         "</title>\n<style>\n"
         "body { background: #202020; margin: 0; padding: 8px; }\n"
         "pre { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; "
         "font-size: 16px; line-height: 1.15; margin: 0 0 16px 0; padding: 4px; "
         "background: #000000; color: #AAAAAA; display: inline-block; }\n"
         ".blink { animation: blink 1s steps(1) infinite; }\n"
         "@keyframes blink { 50% { color: transparent; } }\n"
         "</style></head>\n<body>\n";
}

ScreenSink html_sink(std::string& out) {
  auto writing = std::make_shared<Writing>();
  return {[&out, writing](const ScreenShape& shape) {
            // Each screen closes the one before it; the last is left open for html_tail.
            if (!writing->first_screen) out += "</pre>\n";
            // The line end after <pre> is dropped by browsers: without it a first row with
            // nothing in it would be lost.
            out += "<pre class=\"screen\">\n";
            writing->first_screen = false;
            writing->first_row = true;
            writing->shape = shape;
          },
          [&out, writing](const Row& row) {
            // The line end goes before a row rather than after it, so the last row leaves no blank
            // line at the foot of the screen.
            if (!writing->first_row) out += "\n";
            writing->first_row = false;
            std::vector<Cell> cells = shown_cells(row, writing->shape.columns);
            std::size_t start = 0;
            while (start < cells.size()) {
              std::size_t end = start;
              // The cell at `start` matches itself, so a run has at least one cell and the outer
              // loop moves on.
              while (end < cells.size() && same_look(cells[end], cells[start]))
                ++end;
              // One span for the run: five light grey cells on black and then two red ones make
              // two spans, not seven.
              out += std::string("<span ") + (cells[start].blink ? "class=\"blink\" " : "") +
                     "style=\"color:" + vga_colours[cells[start].foreground] +
                     ";background:" + vga_colours[cells[start].background] + "\">";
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
