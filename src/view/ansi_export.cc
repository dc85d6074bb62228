/*
 * Turns screens of cells into an ANSI byte stream and describes that stream in a SAUCE record. The
 * sink appends to the caller's form as screens and rows arrive, and its two functions share a pen
 * that remembers the last look written, so a colour sequence goes out only on a change. Call
 * finish_ansi after the last row and sauce_for after that, since the record states the size, rows
 * and iCE colours reached by then.
 */
#include "view/ansi_export.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "shared/palette.h"

namespace {

// The SGR sequence that sets the whole state, so that no earlier attribute lingers: bold for
// the bright foreground, blink for the bright background or for blink.
std::string sgr_of_state(const Cell& cell) {
  // Foreground 12 on background 1 gives ESC[0;1;31;44m: 12 & 7 is 4, which is SGR red, and 1 is
  // SGR blue.
  return "\x1b[0;" + std::string(cell.foreground >= 8 ? "1;" : "") +
         (cell.background >= 8 || cell.blink ? "5;" : "") + "3" +
         std::to_string(sgr_of_palette[static_cast<std::size_t>(cell.foreground & 7)]) + ";4" +
         std::to_string(sgr_of_palette[static_cast<std::size_t>(cell.background & 7)]) + "m";
}

bool same_look(const Cell& a, const Cell& b) {
  return a.foreground == b.foreground && a.background == b.background && a.blink == b.blink;
}

void put_field(std::string& record, std::string_view text, std::size_t width) {
  // Longer text is cut and shorter text padded with blanks, so the fields after it keep their
  // offsets.
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  record += field;
}

void put_number(std::string& record, std::uint32_t value, int bytes) {
  // Low byte first: 80 in two bytes is 0x50, 0x00.
  for (int i = 0; i < bytes; ++i)
    record += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The SGR state the form has reached, kept from row to row.
struct Pen {
  Cell look;
  bool known = false;
};

}  // namespace

ScreenSink ansi_sink(AnsiForm& form) {
  // Shared by both functions and kept alive by them after this call returns; the form is held by
  // reference and must outlive the sink.
  auto pen = std::make_shared<Pen>();
  return {[&form, pen](const ScreenShape& shape) {
            form.ice = form.ice || shape.ice;
            if (form.clears && shape.cleared) {
              form.bytes += "\x1b[0m\x1b[2J\x1b[1;1H";
              // The reset just written changed the terminal's state, so the next cell must state
              // its look in full.
              pen->known = false;
            }
          },
          [&form, pen](const Row& row) {
            std::vector<Cell> cells = row.cells;
            if (!(row.rest == Cell{}) && static_cast<int>(cells.size()) < form.columns)
              cells.resize(static_cast<std::size_t>(form.columns), row.rest);
            for (const Cell& cell : cells) {
              if (!pen->known || !same_look(cell, pen->look)) {
                form.bytes += sgr_of_state(cell);
                pen->look = cell;
                pen->known = true;
              }
              form.bytes += static_cast<char>(cell.glyph);
            }
            // Counted after the padding, so a row filled to the margin by its rest goes without CR
            // LF too.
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
  std::string record =
      "\x1a"
      "SAUCE00";
  put_field(record, title, 35);
  put_field(record, "", 20);  // author
  put_field(record, "", 20);  // group
  put_field(record, date, 8);
  // Bytes already sent on count as well as those still held, so the size is that of the whole
  // file.
  put_number(record, static_cast<std::uint32_t>(form.sent + form.bytes.size()), 4);
  record += '\x01';  // a character file
  record += '\x01';  // of ANSI
  put_number(record, static_cast<std::uint32_t>(form.columns), 2);
  // Clamped because the field has two bytes: 70,000 rows are stated as 65,535, and none as 1.
  put_number(record, static_cast<std::uint32_t>(std::clamp(form.rows, 1, 0xFFFF)), 2);
  put_number(record, 0, 4);          // TInfo3 and TInfo4
  record += '\0';                    // no comment lines
  record += form.ice ? '\1' : '\0';  // iCE colours
  // Brings the record to 128 bytes after the leading 0x1A: 106 have been written before this.
  record.append(22, '\0');           // no font named
  return record;
}
