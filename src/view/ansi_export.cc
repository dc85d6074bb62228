#include "view/ansi_export.h"

#include <memory>

#include "shared/palette.h"
#include "view/colours.h"
#include "view/sauce.h"

namespace {

constexpr unsigned char escape = 0x1B;

std::string palette_digit(int colour) {
  return std::to_string(sgr_of_palette[static_cast<std::size_t>(colour & 7)]);
}

// ESC [ side;R;G;B t: side 1 for the foreground, 0 for the background.
std::string true_colour_sequence(int side, std::uint32_t colour) {
  return "\x1b[" + std::to_string(side) + ";" + std::to_string(colour >> 16 & 0xFF) + ";" +
         std::to_string(colour >> 8 & 0xFF) + ";" + std::to_string(colour & 0xFF) + "t";
}

// The SGR sequence that sets the whole state for a board, so that no earlier attribute
// lingers: bold for the bright foreground; blink for blink, and in iCE colours for the bright
// background, which SGR 100 to 107 give elsewhere.
std::string board_state(const Cell& cell, bool ice) {
  bool bright_background = cell.background >= 8;
  return "\x1b[0;" + std::string(cell.foreground >= 8 ? "1;" : "") +
         (cell.blink || (bright_background && ice) ? "5;" : "") + "3" +
         palette_digit(cell.foreground) + ";" + (bright_background && !ice ? "10" : "4") +
         palette_digit(cell.background) + "m";
}

// The state for the drawer, which knows neither SGR 100 to 107 nor blink in a still picture
// (it draws in iCE colours where the form has any): the palette's colours, blink for the
// bright background in iCE colours, then each colour that they cannot give, in 24 bits.
std::string picture_state(const Cell& cell, bool ice, bool& true_colours) {
  bool bright_background = cell.background >= 8;
  std::string sgr = "\x1b[0;" + std::string(cell.foreground >= 8 ? "1;" : "") +
                    (bright_background && ice ? "5;" : "") + "3" + palette_digit(cell.foreground) +
                    ";4" + palette_digit(cell.background) + "m";
  std::uint32_t foreground = cell.foreground_rgb & 0xFFFFFF;
  if (cell.foreground_rgb != 0 && foreground != vga_rgb[cell.foreground]) {
    sgr += true_colour_sequence(1, foreground);
    true_colours = true;
  }
  std::uint32_t background =
      cell.background_rgb != 0 ? cell.background_rgb & 0xFFFFFF : vga_rgb[cell.background];
  if ((bright_background && !ice) || background != vga_rgb[cell.background]) {
    sgr += true_colour_sequence(0, background);
    true_colours = true;
  }
  return sgr;
}

// The SGR state the form has reached, kept from row to row, and the screen under way.
struct Written {
  Cell look;
  bool known = false;
  bool ice = false;
};

}  // namespace

ScreenSink ansi_sink(AnsiForm& form) {
  auto pen = std::make_shared<Written>();
  return {
      [&form, pen](const ScreenShape& shape) {
        form.ice = form.ice || shape.ice;
        if (form.font.empty() && !form.nine_pixel && (!shape.font.empty() || shape.nine_pixel)) {
          form.font = shape.font;
          form.nine_pixel = shape.nine_pixel;
        }
        if (pen->ice != shape.ice) pen->known = false;
        pen->ice = shape.ice;
        if (!form.for_picture && shape.cleared) {
          form.bytes += "\x1b[0m\x1b[2J\x1b[1;1H";
          pen->known = false;
        }
      },
      [&form, pen](const Row& row) {
        std::vector<Cell> cells = row.cells;
        if (!(row.rest == Cell{}) && static_cast<int>(cells.size()) < form.columns)
          cells.resize(static_cast<std::size_t>(form.columns), row.rest);
        for (const Cell& cell : cells) {
          if (!pen->known || !looks_alike(cell, pen->look)) {
            form.bytes += form.for_picture ? picture_state(cell, pen->ice, form.true_colours)
                                           : board_state(cell, pen->ice);
            pen->look = cell;
            pen->known = true;
          }
          form.bytes += static_cast<char>(cell.glyph == escape ? ' ' : cell.glyph);
        }
        if (static_cast<int>(cells.size()) < form.columns) form.bytes += "\r\n";
        ++form.rows;
      }};
}

void finish_ansi(AnsiForm& form) { form.bytes += "\x1b[0m"; }

std::string ansi_of(const std::vector<Screen>& screens) {
  AnsiForm form;
  ScreenSink sink = ansi_sink(form);
  for (const Screen& screen : screens) {
    sink.begin_screen(screen.shape);
    for (const Row& row : screen.rows)
      sink.row(row);
  }
  finish_ansi(form);
  return form.bytes;
}

std::string sauce_for(const AnsiForm& form, std::string_view title, std::string_view date) {
  SauceFields fields;
  fields.title = title;
  fields.date = date;
  fields.size = form.sent + form.bytes.size();
  fields.columns = form.columns;
  fields.rows = form.rows;
  fields.ice = form.ice;
  fields.nine_pixel = form.nine_pixel;
  fields.font = form.font;
  return sauce_record(fields);
}
