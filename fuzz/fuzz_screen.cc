// Draws arbitrary bytes, with and without a SAUCE record, under each reading of the board
// codes, into every output that is made from the screen's cells (the picture's form too):
// nothing crashes, no row is wider than the screen, the rows are bounded by the bytes, and
// the ANSI export shows the same cells again, in the palette's colours.

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "view/ansi_export.h"
#include "view/preview.h"
#include "view/screens.h"

namespace {

// The cells a screen shows, each row up to the right margin where an erase coloured it, in
// the palette's colours (the ANSI form for a board gives a 24-bit colour as its nearest).
std::vector<std::vector<Cell>> shown(const std::vector<Screen>& screens) {
  std::vector<std::vector<Cell>> rows;
  for (const Screen& screen : screens) {
    for (const Row& row : screen.rows) {
      std::vector<Cell> cells = row.cells;
      if (!(row.rest == Cell{}))
        cells.resize(static_cast<std::size_t>(screen.shape.columns), row.rest);
      for (Cell& cell : cells)
        cell.foreground_rgb = cell.background_rgb = 0;
      rows.push_back(cells);
    }
    rows.emplace_back();  // where a screen ends
  }
  return rows;
}

// True when the export can show these cells by the same rules: no ESC shown as a character
// (the export writes it as a blank, so that it begins no sequence).
bool exportable(const std::vector<Screen>& screens) {
  for (const Screen& screen : screens) {
    for (const Row& row : screen.rows) {
      for (const Cell& cell : row.cells) {
        if (cell.glyph == 0x1B) return false;
      }
    }
  }
  return true;
}

// A SAUCE record of a character file of ANSI with the given width and flags.
std::string sauce_record(int columns, int flags) {
  std::string record = "\x1aSAUCE00" + std::string(121, '\0');
  record[95] = 1;
  record[96] = 1;
  record[97] = static_cast<char>(columns & 0xFF);
  record[98] = static_cast<char>((columns >> 8) & 0xFF);
  record[106] = static_cast<char>(flags);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // The first three bytes choose the reading and the SAUCE record; the rest is the art.
  const Codes readings[] = {Codes::automatic, Codes::pipe, Codes::none};
  Codes codes = readings[data[0] % 3];
  std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (data[0] & 4) bytes += sauce_record(data[1] | (data[2] & 0x7F) << 8, data[2] >> 7);

  int columns = columns_of(bytes);
  require(columns >= 1 && columns <= widest_screen, "a screen wider than the widest");
  std::size_t rows = 0;
  std::string terminal, html, ansi_bytes;
  AnsiForm form, picture;
  form.columns = picture.columns = columns;
  picture.for_picture = true;
  ScreenSink to_terminal = terminal_sink(terminal);
  ScreenSink to_html = html_sink(html);
  ScreenSink to_ansi = ansi_sink(form);
  ScreenSink to_picture = ansi_sink(picture);
  std::vector<Screen> screens;
  ScreenSink every{[&](const ScreenShape& shape) {
                     require(shape.columns == columns, "a screen of another width");
                     to_terminal.begin_screen(shape);
                     to_html.begin_screen(shape);
                     to_ansi.begin_screen(shape);
                     to_picture.begin_screen(shape);
                     screens.push_back({shape, {}});
                   },
                   [&](const Row& row) {
                     require(row.cells.size() <= static_cast<std::size_t>(columns),
                             "a row wider than the screen");
                     ++rows;
                     to_terminal.row(row);
                     to_html.row(row);
                     to_ansi.row(row);
                     to_picture.row(row);
                     screens.back().rows.push_back(row);
                   }};
  draw_screens(bytes, codes, every);
  require(!screens.empty(), "no screen at all");
  // Each byte moves at most one row down, and each clear paints at most a page.
  require(rows <= static_cast<std::size_t>(screen_rows) * (bytes.size() + 1), "rows unbounded");
  finish_ansi(form);
  require(picture.rows == form.rows, "the picture's form has other rows");

  if (exportable(screens)) {
    std::string again = form.bytes + sauce_for(form, "", "20261224");
    std::vector<Screen> redrawn = screens_of(again, Codes::none);
    require(shown(redrawn) == shown(screens), "the export shows other cells");
  }
  return 0;
}
