#include "view/ansi_export.h"

#include <gtest/gtest.h>

#include "view/screens.h"

namespace {

const std::string display =
    "%CL\r\n|08 \xDA\xC4\xBF\r\n|08 \xB3  |15Welcome ^Ato |11the |17Relay|08\xB3\r\n";

// The screens as text, cell by cell with colours, for comparing two inputs.
std::string cells_of(const std::string& bytes) {
  std::string text;
  for (const Screen& screen : screens_of(bytes)) {
    for (const auto& line : screen.lines) {
      for (const Cell& cell : line)
        text += std::to_string(cell.character) + "/" + std::to_string(cell.foreground) + "/" +
                std::to_string(cell.background) + " ";
      text += "\n";
    }
    text += "--\n";
  }
  return text;
}

}  // namespace

TEST(AnsiExport, CodesBecomeSgrAndTheScreenCodeAClear) {
  EXPECT_EQ(ansi_of("%CL\r\n|08 x|15y^Az|17w"),
            "\x1b[2J\x1b[1;1H\r\n\x1b[0;1;30;40m x\x1b[0;1;37;40myz\x1b[0;1;37;44mw\x1b[0m");
  EXPECT_EQ(ansi_of("|04red|24|9x"), "\x1b[0;31;40mred|24|9x\x1b[0m");
  EXPECT_EQ(ansi_of("|04r|23x"), "\x1b[0;31;40mr\x1b[0;31;47mx\x1b[0m");
  EXPECT_EQ(ansi_of("|09b"), "\x1b[0;1;34;40mb\x1b[0m");
}

TEST(AnsiExport, TheAnsiFormShowsTheSameCellsAsTheDisplayFile) {
  EXPECT_EQ(cells_of(ansi_of(display)), cells_of(display));
}

TEST(AnsiExport, ASauceRecordIsOneHundredAndTwentyEightBytesAfterTheEndMark) {
  std::string ansi = ansi_of(display);
  std::string record =
      sauce_for(ansi, "A title longer than the thirty-five characters", "20261223");
  ASSERT_EQ(record.size(), 129u);
  EXPECT_EQ(record.substr(0, 8), "\x1aSAUCE00");
  EXPECT_EQ(record.substr(8, 35), "A title longer than the thirty-five");
  EXPECT_EQ(record.substr(83, 8), "20261223");
  EXPECT_EQ(static_cast<unsigned char>(record[95]), 1u);   // a character file
  EXPECT_EQ(static_cast<unsigned char>(record[97]), 80u);  // 80 columns
  std::string file = ansi + record;
  Sauce found = without_sauce(file);
  EXPECT_EQ(found.content, ansi);
  EXPECT_EQ(found.columns, 80);
}
