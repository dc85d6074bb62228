/*
 * Checks the conversion of parsed screens to ANSI text and the SAUCE record that can follow it.
 * One small case is compared byte by byte; a table of others is parsed again and compared cell by
 * cell, which leaves the exporter free in its choice of sequences. A SAUCE record in the input
 * must not reach the output, and a new one must be readable by the program's own parser.
 */
#include "view/ansi_export.h"

#include <gtest/gtest.h>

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
      // A row whose rest is not the default cell is filled out to the right margin, so a blue
      // erase beyond the last character counts in the comparison.
      if (!(row.rest == Cell{}))
        cells.resize(static_cast<std::size_t>(screen.shape.columns), row.rest);
      for (const Cell& cell : cells)
        text += std::to_string(cell.glyph) + "/" + std::to_string(cell.foreground) + "/" +
                std::to_string(cell.background) + (cell.blink ? "b " : " ");
      text += "\n";
    }
    text += "--\n";
  }
  return text;
}

}  // namespace

TEST(AnsiExport, TheCellsBecomeSgrAndTheScreenCodeAClear) {
  // Here |08 gives 1;30, |15 gives 1;37, and |17 changes only the background, to 44. The ^A before
  // z changes no colour, so y and z share one sequence.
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
  };
  for (const Case& c : cases) {
    std::string ansi = ansi_of(screens_of(c.bytes, c.codes));
    // The export is read with Codes::none, so its colours must come from the escape sequences
    // alone, while the input keeps the codes of its case.
    EXPECT_EQ(cells_of(ansi, Codes::none), cells_of(c.bytes, c.codes)) << c.name;
  }
}

TEST(AnsiExport, AFilesOwnSauceRecordIsNotCopied) {
  std::string record = "\x1aSAUCE00" + std::string(121, '\0');
  // The end mark takes index 0, so a field lies one byte later than its offset in the record: the
  // width, at offset 96, is index 97. The 8 bytes of text and 121 zeros make 129.
  record[95] = 1;
  record[96] = 1;
  record[97] = 80;
  std::string ansi = ansi_of(screens_of("art" + record));
  EXPECT_EQ(ansi.find("SAUCE"), std::string::npos);
}

TEST(AnsiExport, ASauceRecordIsOneHundredAndTwentyEightBytesAfterTheEndMark) {
  AnsiForm form;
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
  std::string file = form.bytes + record;
  // Reading the record back shows that the width and the ice flag survive and that the content
  // ends exactly before the end mark.
  Sauce found = without_sauce(file);
  EXPECT_EQ(found.content, form.bytes);
  EXPECT_EQ(found.columns, 132);
  EXPECT_TRUE(found.ice);
}
