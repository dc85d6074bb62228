// The ANSI form of a display file, drawn by the ansilove renderer, and tavok-view's own
// picture: each character cell shows the colours that the pipe codes chose.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "support/board.h"
#include "support/process.h"
#include "view/screens.h"

namespace {

// Has display files and art drawn as PNG, by the ansilove program or by the viewer itself, turns
// the PNG into raw pixels with ImageMagick and judges them one character cell at a time.
// picture_of fetches the pixels and colour_counts tallies a cell; from that tally colours_of names
// a foreground and a background, and colours_in keeps just the set of colours. The expectations
// are fixed colours or the cells that screens_of works out from the same bytes. Tests skip where a
// tool they need is missing or the viewer was built without drawing.
constexpr int cell_width = 8;
constexpr int cell_height = 16;

// Pixel (x, y) starts at byte 3 * (y * width + x), with no padding between rows. picture_of
// returns only pictures whose bytes match their width and height.
struct Picture {
  int width = 0;
  int height = 0;
  std::string rgb;  ///< Three bytes a pixel, row by row.
};

// The picture of a PNG file, through ImageMagick's convert; nothing where it is missing.
std::optional<Picture> picture_of(const Board& board, const std::string& png) {
  // Eight bits a sample gives the three bytes a pixel that the rest relies on, and the "ppm:"
  // prefix sets the output format. The file p.ppm stays behind in the board.
  Finished converted = run_program("/usr/bin/convert",
                                   {png, "-depth", "8", "ppm:" + board.at("p.ppm")}, board.path());
  std::optional<std::string> bytes = board.read("p.ppm");
  if (converted.status != 0 || !bytes) return std::nullopt;
  std::istringstream in(*bytes);
  std::string magic;
  int maximum = 0;
  Picture picture;
  in >> magic >> picture.width >> picture.height >> maximum;
  // Exactly one whitespace byte parts the header from the pixels. Skipping more would swallow
  // pixel bytes that happen to look like blanks, and for the same reason the rest is read through
  // an unformatted iterator.
  in.get();
  picture.rgb.assign(std::istreambuf_iterator<char>(in), {});
  // A short or overlong file is refused here, so the index sums below stay inside rgb for any cell
  // within the picture.
  if (magic != "P6" ||
      picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) {
    return std::nullopt;
  }
  return picture;
}

// How many pixels of each colour ("#RRGGBB") a character cell of the picture has.
std::map<std::string, int> colour_counts(const Picture& picture, int row, int column,
                                         int width = cell_width, int height = cell_height) {
  // Row and column count from 0 and must lie within the picture, as nothing here checks them. Row
  // 2, column 4 at 8 by 16 covers y 32 to 47 and x 32 to 39, 128 pixels in all.
  std::map<std::string, int> counts;
  for (int y = row * height; y < (row + 1) * height; ++y) {
    for (int x = column * width; x < (column + 1) * width; ++x) {
      // In a picture 640 wide, x 32 and y 32 give (32 * 640 + 32) * 3 = 61536. The cast comes
      // first so that the product is not worked out in int.
      std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
      char colour[8];
      // The casts matter where char is signed: 0xAA would turn negative and print as FFFFFFAA. The
      // buffer holds the "#", six digits and the closing zero.
      std::snprintf(colour, sizeof colour, "#%02X%02X%02X",
                    static_cast<unsigned char>(picture.rgb[at]),
                    static_cast<unsigned char>(picture.rgb[at + 1]),
                    static_cast<unsigned char>(picture.rgb[at + 2]));
      ++counts[colour];
    }
  }
  return counts;
}

// The colours of a character cell as "#RRGGBB on #RRGGBB": its most common colour is the
// background, the next the foreground (the background alone for a blank).
std::string colours_of(const Picture& picture, int row, int column, int width = cell_width,
                       int height = cell_height) {
  std::map<std::string, int> counts = colour_counts(picture, row, column, width, height);
  std::string background, foreground;
  // Starting from -1 lets the first colour take the lead whatever its count.
  int most = -1, next = -1;
  for (const auto& [colour, count] : counts) {
    // One pass finds the two highest counts: a new leader pushes the old one down to second place.
    // With #555555 on 20 pixels and #FFFFFF on 108, grey leads for one step and then becomes the
    // foreground. On a tie the colour that sorts first stays the background.
    if (count > most) {
      foreground = background, next = most;
      background = colour, most = count;
    } else if (count > next) {
      foreground = colour, next = count;
    }
  }
  // A cell of a single colour has no second place, so that colour is written on both sides, as in
  // "#000000 on #000000".
  return (foreground.empty() ? background : foreground) + " on " + background;
}

// The example board's first display file: frame colour 8, the entry in white and light cyan.
std::string example_display(const Board& board) {
  // The pipe codes take up no cells, a fact the column numbers in the check below depend on.
  board.write("tavok.txt", "|15Welcome to the |11Midnight Relay|15 - online since 1994\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  EXPECT_EQ(run_tavok({"8 show.ans"}, board.path()).status, 0);
  return board.at("show.ans");
}

void expect_the_colours_of_the_box(const Picture& picture) {
  EXPECT_EQ(picture.width, 80 * cell_width);
  // Rows and columns count from 0: the box fills rows 1 to 3, and row 0 above it is drawn too.
  EXPECT_EQ(colours_of(picture, 1, 1), "#555555 on #000000");   // the frame's corner, |08
  EXPECT_EQ(colours_of(picture, 2, 1), "#555555 on #000000");   // its left edge
  EXPECT_EQ(colours_of(picture, 2, 4), "#FFFFFF on #000000");   // "W" of Welcome, |15
  // The entry starts in column 4 and "Welcome to the " is 15 characters long, which puts the "M"
  // in column 19.
  EXPECT_EQ(colours_of(picture, 2, 19), "#55FFFF on #000000");  // "M" of Midnight, |11
  EXPECT_EQ(colours_of(picture, 2, 78), "#555555 on #000000");  // the right edge, |08 again
  EXPECT_EQ(colours_of(picture, 3, 40), "#555555 on #000000");  // the bottom border
}

}  // namespace

TEST(ViewPicture, TheAnsiFormDrawnByAnsiloveShowsThePipeColours) {
  if (::access("/usr/bin/ansilove", X_OK) != 0 || ::access("/usr/bin/convert", X_OK) != 0) {
    GTEST_SKIP() << "needs ansilove and ImageMagick's convert (Debian ansilove, imagemagick)";
  }
  Board board;
  // The renderer is given only the viewer's ANSI output, so the colours come out right only if
  // each pipe code was turned into the matching escape sequence.
  Finished ansi = run_program(TAVOK_VIEW_BINARY, {"--ansi", example_display(board)}, board.path());
  ASSERT_EQ(ansi.status, 0) << ansi.errors;
  board.write("show-ansi.ans", ansi.output);
  Finished drawn = run_program(
      "/usr/bin/ansilove", {"-o", board.at("drawn.png"), board.at("show-ansi.ans")}, board.path());
  ASSERT_EQ(drawn.status, 0) << drawn.output << drawn.errors;
  std::optional<Picture> picture = picture_of(board, board.at("drawn.png"));
  ASSERT_TRUE(picture.has_value());
  expect_the_colours_of_the_box(*picture);
}

TEST(ViewPicture, PngDrawsTheSameCells) {
  if (!TAVOK_VIEW_DRAWS_PICTURES) GTEST_SKIP() << "tavok-view was built without libansilove";
  if (::access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "needs ImageMagick's convert";
  Board board;
  Finished drawn = run_program(
      TAVOK_VIEW_BINARY,
      {"--png", board.at("own.png"), "--sauce", "One-liner", example_display(board)}, board.path());
  ASSERT_EQ(drawn.status, 0) << drawn.errors;
  EXPECT_EQ(drawn.errors, "");
  std::optional<Picture> picture = picture_of(board, board.at("own.png"));
  ASSERT_TRUE(picture.has_value());
  expect_the_colours_of_the_box(*picture);
  // Four rows of 16 pixels, 64 in all: row 0 and the three rows of the box.
  EXPECT_EQ(picture->height, 4 * cell_height);  // the SAUCE record draws nothing
}

namespace {

// The VGA colour of a palette index, as the pictures draw it.
std::string vga(int colour) {
  // The order is that of the pipe codes, not of ANSI: 1 is blue and 4 is red. The index must be
  // from 0 to 15, as it is used unchecked.
  constexpr const char* colours[16] = {
      "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
      "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
  return colours[colour];
}

// A cell's colour as the picture draws it: its 24 bits where it has them, else the palette's.
std::string shown(int palette_colour, std::uint32_t true_colour) {
  // A value of 0 means that the cell has no 24-bit colour. Only bits above the lowest 24 can tell
  // a true black from that, and the mask drops them before printing.
  if (true_colour == 0) return vga(palette_colour);
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%06X", true_colour & 0xFFFFFF);
  return colour;
}

// The distinct colours of a character cell of the picture.
std::set<std::string> colours_in(const Picture& picture, int row, int column) {
  // The counts are dropped, and the set's sorted order is what std::includes needs later.
  std::set<std::string> found;
  for (const auto& [colour, count] : colour_counts(picture, row, column))
    found.insert(colour);
  return found;
}

// A missing art file is reported as a failure and gives an empty string, so the caller goes on and
// fails at its own checks.
std::string fixture(const std::string& name) {
  std::optional<std::string> bytes = read_file(std::string(TAVOK_VIEW_ART) + "/" + name);
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes.value_or("");
}

}  // namespace

TEST(ViewPicture, ThePictureOfRealArtHasTheScreensCells) {
  if (!TAVOK_VIEW_DRAWS_PICTURES) GTEST_SKIP() << "tavok-view was built without libansilove";
  if (::access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "needs ImageMagick's convert";
  for (const char* name : {"logon.ans", "menu.ans", "display.ans", "truecolour.ans"}) {
    Board board;
    std::string art = fixture(name);
    board.write("art.ans", art);
    Finished drawn = run_program(TAVOK_VIEW_BINARY, {"--png", "art.png", "art.ans"}, board.path());
    ASSERT_EQ(drawn.status, 0) << name << ": " << drawn.errors;
    std::optional<Picture> picture = picture_of(board, board.at("art.png"));
    ASSERT_TRUE(picture.has_value()) << name;
    // The same bytes go two ways, through the built viewer to a PNG and through screens_of to
    // cells, and the two results must agree. The height check below needs the art to make one
    // screen only.
    std::vector<Screen> screens = screens_of(art);
    ASSERT_EQ(screens.size(), 1u) << name;
    const Screen& screen = screens.front();
    EXPECT_EQ(picture->width, screen.shape.columns * cell_width) << name;
    EXPECT_EQ(picture->height, static_cast<int>(screen.rows.size()) * cell_height) << name;
    int wrong = 0;
    for (std::size_t row = 0; row < screen.rows.size(); ++row) {
      const Row& cells = screen.rows[row];
      for (int column = 0; column < screen.shape.columns; ++column) {
        // A row may hold fewer cells than the screen has columns; its rest stands for the columns
        // beyond. With 10 cells stored, column 10 and those after it are judged by rest.
        Cell cell = static_cast<std::size_t>(column) < cells.cells.size()
                        ? cells.cells[static_cast<std::size_t>(column)]
                        : cells.rest;
        std::set<std::string> drawn_colours = colours_in(*picture, static_cast<int>(row), column);
        std::string foreground = shown(cell.foreground, cell.foreground_rgb);
        std::string background = shown(cell.background, cell.background_rgb);
        std::set<std::string> allowed = {foreground, background};
        // These three glyphs have no pixels set in the font, so their cells must show the
        // background and nothing else.
        bool blank = cell.glyph == ' ' || cell.glyph == 0 || cell.glyph == 0xFF;
        // Other glyphs need only stay within their two colours, not show both: a full block, for
        // one, covers its background entirely.
        bool fits = blank ? drawn_colours == std::set<std::string>{background}
                          : std::includes(allowed.begin(), allowed.end(), drawn_colours.begin(),
                                          drawn_colours.end());
        // wrong grows with each misfit but only the first five are described, so eight bad cells
        // give five messages and a final count of 8.
        if (!fits && ++wrong <= 5) {
          ADD_FAILURE() << name << " row " << row << " column " << column << ": glyph "
                        << int(cell.glyph) << " " << foreground << " on " << background
                        << ", drawn " << *drawn_colours.begin();
        }
      }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
}

namespace {

// A SAUCE record of a character file of ANSI, 80 columns wide, with its flags and font name.
std::string sauce(int flags, const std::string& font = "") {
  // The mark 0x1A and "SAUCE00" are 8 bytes; with 121 zeros that makes 129, the mark and a record
  // of 128. Positions below are therefore one higher than the record's own offsets.
  std::string record = "\x1aSAUCE00" + std::string(121, '\0');
  record[95] = 1;
  record[96] = 1;
  record[97] = 80;
  // The rows below use 1 to ask for iCE colours and 4 to ask for 9-pixel letter spacing.
  record[106] = static_cast<char>(flags);
  // As many bytes are replaced as the name has, so the length stays 129 and the zeros left over
  // end the name. That holds for names of up to 22 bytes.
  record.replace(107, font.size(), font);
  return record;
}

}  // namespace

TEST(ViewPicture, ColoursSpacingAndFontAreDrawnAsTheArtAsks) {
  if (!TAVOK_VIEW_DRAWS_PICTURES) GTEST_SKIP() << "tavok-view was built without libansilove";
  if (::access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "needs ImageMagick's convert";
  struct Case {
    std::string name;
    // With iCE colours the blink code brightens the background instead: "\x1b[5;42m" turns palette
    // colour 2 into 10, #55FF55.
    std::string art;
    // Written as colours_of gives it. In "|12|17|16X" the foreground stays 12, #FF5555, and the
    // last background code wins: |16 is palette colour 0, #000000.
    std::string first_cell;  // its colours
    int cell_width;
    int cell_height;
    // Empty in the rows where the viewer must stay silent. A missing font is no error: the picture
    // is still drawn, with status 0 and a note.
    std::string said;  // on standard error
  } cases[] = {
      {"24-bit colours, exactly", "\x1b[1;255;128;0t\x1b[0;16;32;250tX", "#FF8000 on #1020FA", 8,
       16, ""},
      {"a bright background without iCE colours", "\x1b[1;102mX", "#FFFFFF on #55FF55", 8, 16, ""},
      {"a bright background in iCE colours", "\x1b[5;42mX" + sauce(1), "#AAAAAA on #55FF55", 8, 16,
       ""},
      {"blink without iCE colours, as between blinks", "\x1b[5;41mX", "#AAAAAA on #AA0000", 8, 16,
       ""},
      {"pipe codes, |16 the first of the backgrounds", "|12|17|16X", "#FF5555 on #000000", 8, 16,
       ""},
      {"9-pixel letter spacing", "\x1b[44mX" + sauce(4), "#AAAAAA on #0000AA", 9, 16, ""},
      {"the font named", "\x1b[44mX" + sauce(0, "IBM VGA50"), "#AAAAAA on #0000AA", 8, 8, ""},
      {"9-pixel spacing asked of an Amiga font", "\x1b[44mX" + sauce(4, "Amiga Topaz 2"),
       "#AAAAAA on #0000AA", 8, 16, ""},
      {"a font the drawer lacks", "\x1b[44mX" + sauce(0, "IBM EGA"), "#AAAAAA on #0000AA", 8, 16,
       "tavok-view: art.png: drawn in the IBM VGA font: the drawer has no font \"IBM EGA\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.write("art.ans", c.art);
    Finished drawn = run_program(TAVOK_VIEW_BINARY, {"--png", "art.png", "art.ans"}, board.path());
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    EXPECT_EQ(drawn.errors, c.said);
    std::optional<Picture> picture = picture_of(board, board.at("art.png"));
    ASSERT_TRUE(picture.has_value());
    // The art has a single character but the picture keeps all 80 columns: 640 pixels, or 720 with
    // 9-pixel spacing.
    EXPECT_EQ(picture->width, 80 * c.cell_width);
    // One row of text, so the picture is as high as one cell, which shows the font's height: 8 for
    // "IBM VGA50", 16 for the others.
    EXPECT_EQ(picture->height, c.cell_height);
    // The row's own cell size is passed because the default of 8 by 16 would read past the end of
    // a picture only 8 pixels high.
    EXPECT_EQ(colours_of(*picture, 0, 0, c.cell_width, c.cell_height), c.first_cell);
  }
}
