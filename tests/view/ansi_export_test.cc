/*
 * Checks how screens are written back as ANSI and how a SAUCE record is made for them. ansi_of
 * turns the screens of screens_of into one string, while form_of collects the bytes in an AnsiForm
 * through a sink as the art is drawn. cells_of flattens screens to text, so that an export read
 * back can be compared with its source. The last test appends what sauce_for makes to the art and
 * has without_sauce take it off again.
 */
#include "view/ansi_export.h"

#include <gtest/gtest.h>

#include <tuple>

#include "view/screens.h"

namespace {

const std::string display =
    "%CL\r\n|08 \xDA\xC4\xBF\r\n|08 \xB3  |15Welcome ^Ato |11the |17Relay|08\xB3\r\n";

// The screens as text, cell by cell with colours up to the right margin, for comparing two
// inputs.
std::string cells_of(const std::string& bytes, Codes codes = Codes::automatic) {
  std::string text;
  for (const Screen& screen : screens_of(bytes, codes)) {
    for (const Row& row : screen.rows) {
      std::vector<Cell> cells = row.cells;
      // Only a rest that differs from a default cell fills the row to the margin: "ab" with its
      // rest erased in blue becomes 80 cells, while a plain "c" stays one.
      if (!(row.rest == Cell{}))
        cells.resize(static_cast<std::size_t>(screen.shape.columns), row.rest);
      // The 24-bit values are not written, so two inputs that differ only in them compare as
      // equal.
      for (const Cell& cell : cells)
        text += std::to_string(cell.glyph) + "/" + std::to_string(cell.foreground) + "/" +
                std::to_string(cell.background) + (cell.blink ? "b " : " ");
      text += "\n";
    }
    text += "--\n";
  }
  return text;
}

// The form of the bytes, for a board or for the drawer.
std::string form_of(const std::string& bytes, bool for_picture) {
  AnsiForm form;
  // The choice of form is made before the sink exists, and the bytes are taken only after
  // finish_ansi has run.
  form.for_picture = for_picture;
  ScreenSink sink = ansi_sink(form);
  draw_screens(bytes, Codes::none, sink);
  finish_ansi(form);
  return form.bytes;
}

// A SAUCE record of a character file of ANSI asking for iCE colours, after a 0x1A.
std::string ice_record() {
  // 8 bytes and 121 zeros make 129, the 0x1A and a record of 128. Every offset below is therefore
  // one more than its place in the record itself: the flags, at 105 there, are at 106 here.
  std::string record = "\x1aSAUCE00" + std::string(121, '\0');
  record[95] = 1;
  record[96] = 1;
  record[97] = 80;
  record[106] = 1;
  return record;
}

}  // namespace

TEST(AnsiExport, TheCellsBecomeSgrAndTheScreenCodeAClear) {
  // The line end after %CL stays, so the first row is empty. Colour 8 becomes 1;30, and 15 becomes
  // 1;37. ^A takes no column, so "yz" is one run. |17 changes only the background, to palette
  // number 1, which is blue and SGR 44.
  EXPECT_EQ(ansi_of(screens_of("%CL\r\n|08 x|15y^Az|17w")),
            "\x1b[0m\x1b[2J\x1b[1;1H\r\n\x1b[0;1;30;40m x\x1b[0;1;37;40myz\x1b[0;1;37;44mw\r\n"
            "\x1b[0m");
}

TEST(AnsiExport, TheAnsiFormShowsTheSameCells) {
  struct Case {
    std::string name;
    std::string bytes;
    Codes codes;
  } cases[] = {
      {"a display file", display, Codes::automatic},
      {"SGR and pipe codes mixed", "\x1b[1;31mA|20B", Codes::pipe},
      {"a full row and an empty one", std::string(80, '=') + "\r\n\r\nx", Codes::automatic},
      {"a row erased in blue", "ab\x1b[44m\x1b[K\x1b[0m\r\nc", Codes::automatic},
      {"blink, reverse, bright", "\x1b[5;7;1;32mB\x1b[0;93;44mC", Codes::automatic},
      {"a bright background without iCE colours", "\x1b[102mB\x1b[5;44mC", Codes::automatic},
      {"24-bit colours", "\x1b[1;255;128;0t\x1b[0;1;2;250tA", Codes::automatic},
  };
  for (const Case& c : cases) {
    // The export is read back with Codes::none, for its colours are all SGR by now and a pipe left
    // in it is text. In the full row the 80th cell already moves the cursor down, so a line end
    // written after it would add a row.
    std::string ansi = ansi_of(screens_of(c.bytes, c.codes));
    EXPECT_EQ(cells_of(ansi, Codes::none), cells_of(c.bytes, c.codes)) << c.name;
  }
}

TEST(AnsiExport, TheFormForABoardAndTheFormForTheDrawer) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string board;
    std::string drawer;
  } cases[] = {
      {"a bright background without iCE colours", "\x1b[102mB", "\x1b[0;37;102mB\r\n\x1b[0m",
       "\x1b[0;37;42m\x1b[0;85;255;85tB\r\n\x1b[0m"},
      {"a bright background in iCE colours", "\x1b[5;42mB" + ice_record(),
       "\x1b[0;5;37;42mB\r\n\x1b[0m", "\x1b[0;5;37;42mB\r\n\x1b[0m"},
      {"blink, which a picture shows between blinks", "\x1b[5mX", "\x1b[0;5;37;40mX\r\n\x1b[0m",
       "\x1b[0;37;40mX\r\n\x1b[0m"},
      {"24-bit colours, for a board as the palette's nearest", "\x1b[1;255;128;0tA",
       "\x1b[0;33;40mA\r\n\x1b[0m", "\x1b[0;33;40m\x1b[1;255;128;0tA\r\n\x1b[0m"},
      {"a 24-bit colour of the palette's own is the palette's", "\x1b[0;170;0;0tA",
       "\x1b[0;37;41mA\r\n\x1b[0m", "\x1b[0;37;41mA\r\n\x1b[0m"},
      {"a lone ESC is no sequence in either",
       "a\x1b"
       "b\x1b",
       "\x1b[0;37;40ma b \r\n\x1b[0m", "\x1b[0;37;40ma b \r\n\x1b[0m"},
  };
  // Both forms come from the same bytes. Bright green without iCE colours is 102 for a board, but
  // 42 and then the exact 85;255;85 for the drawer.
  for (const Case& c : cases) {
    EXPECT_EQ(form_of(c.bytes, false), c.board) << c.name;
    EXPECT_EQ(form_of(c.bytes, true), c.drawer) << c.name;
  }
}

TEST(AnsiExport, AFilesOwnSauceRecordIsNotCopied) {
  std::string record = "\x1aSAUCE00" + std::string(121, '\0');
  record[95] = 1;
  record[96] = 1;
  record[97] = 80;
  std::string ansi = ansi_of(screens_of("art" + record));
  EXPECT_EQ(ansi.find("SAUCE"), std::string::npos);
}

TEST(AnsiExport, ASauceRecordIsOneHundredAndTwentyEightBytesAfterTheEndMark) {
  AnsiForm form;
  // The record's width and rows come from these fields and not from the bytes, whose art is
  // narrower than 132 columns.
  form.columns = 132;
  form.ice = true;
  form.bytes = ansi_of(screens_of(display));
  form.rows = 3;
  std::string record =
      sauce_for(form, "A title longer than the thirty-five characters", "20261223");
  ASSERT_EQ(record.size(), 129u);
  EXPECT_EQ(record.substr(0, 8), "\x1aSAUCE00");
  EXPECT_EQ(record.substr(8, 35), "A title longer than the thirty-five");
  EXPECT_EQ(record.substr(83, 8), "20261223");
  EXPECT_EQ(static_cast<unsigned char>(record[95]), 1u);    // a character file
  EXPECT_EQ(static_cast<unsigned char>(record[97]), 132u);  // its width
  EXPECT_EQ(static_cast<unsigned char>(record[99]), 3u);    // its rows
  std::string size;
  // The size is stored in four bytes, lowest first: 300 would be 0x2C, 0x01, 0, 0.
  for (int shift = 0; shift < 32; shift += 8)
    size += static_cast<char>((form.bytes.size() >> shift) & 0xFF);
  // The size, a character file of ANSI, 132 by 3, no TInfo3 nor TInfo4, no comments, iCE.
  EXPECT_EQ(record.substr(91, 16), size + std::string("\1\1\x84\0\3\0\0\0\0\0\0\1", 12));
  std::string file = form.bytes + record;
  Sauce found = without_sauce(file);
  EXPECT_EQ(found.content, form.bytes);
  EXPECT_EQ(found.columns, 132);
  EXPECT_TRUE(found.ice);
  EXPECT_FALSE(found.nine_pixel);
  EXPECT_EQ(found.font, "");
  // The letter spacing and the font of the art are kept.
  form.nine_pixel = true;
  form.font = "IBM VGA50";
  std::string spaced_file = form.bytes + sauce_for(form, "T", "20261223");
  Sauce spaced = without_sauce(spaced_file);
  EXPECT_TRUE(spaced.nine_pixel);
  EXPECT_TRUE(spaced.ice);
  EXPECT_EQ(spaced.font, "IBM VGA50");
  // Its flags: bit 0 iCE, bits 1 and 2 the letter spacing (2: 9 pixels).
  for (auto [ice, nine_pixel, flags] :
       {std::tuple{false, false, 0}, {true, false, 1}, {false, true, 4}, {true, true, 5}}) {
    // The letter spacing value 2 starts at bit 1 and so adds 4, and iCE adds 1: both together give
    // 5.
    form.ice = ice;
    form.nine_pixel = nine_pixel;
    EXPECT_EQ(sauce_for(form, "T", "20261223")[106], flags) << ice << nine_pixel;
  }
}
