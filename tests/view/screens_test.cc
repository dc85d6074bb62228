/*
 * Checks how bytes with pipe codes, caret codes and ANSI sequences become screens of coloured
 * cells, and what a SAUCE record changes in that. Most tests are tables: first_screen draws a
 * case's bytes and described writes each row as text, in which colours appear only where they
 * change. Colours are palette numbers in DOS order, so SGR 31 (red) is 4 and SGR 44 (blue) is 1,
 * and the bright half adds 8. sauce builds the records by hand, and the last test draws through a
 * sink to see each row as it is handed over.
 */
#include "view/screens.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "view/cp437.h"

namespace {

using Lines = std::vector<std::string>;

// A 24-bit colour of a cell as "#RRGGBB" after its palette number, or nothing.
std::string true_colour_text(std::uint32_t colour) {
  // Zero stands for no 24-bit colour, so a true black must carry a mark above its 24 bits. The
  // mask below drops that mark, and "#", six digits and the closing zero just fill the 8 bytes.
  if (colour == 0) return "";
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFF);
  return text;
}

// A row as text, each colour change written as {fg,bg} ({fg,bg,b} blinking; a 24-bit colour
// as #RRGGBB after the palette's nearest), and "+{fg,bg}" for the colour that an erase gave
// the rest of the row.
std::string described(const Row& row) {
  std::string text;
  // With no cell before it, the first cell of a row always writes its colours. A row without cells
  // and without an erased rest gives an empty string.
  const Cell* last = nullptr;
  for (const Cell& cell : row.cells) {
    if (last == nullptr || !looks_alike(cell, *last)) {
      text += "{" + std::to_string(cell.foreground) + true_colour_text(cell.foreground_rgb) + "," +
              std::to_string(cell.background) + true_colour_text(cell.background_rgb) +
              (cell.blink ? ",b" : "") + "}";
    }
    last = &cell;
    text += utf8(cp437_character(cell.glyph));
  }
  // A rest like the default cell adds nothing, so "+{7,1}" alone is a row without cells that was
  // erased in blue.
  if (!(row.rest == Cell{}))
    text += "+{" + std::to_string(row.rest.foreground) + "," + std::to_string(row.rest.background) +
            true_colour_text(row.rest.background_rgb) + "}";
  return text;
}

Lines first_screen(std::string_view bytes, Codes codes = Codes::automatic) {
  Lines lines;
  // Only the first screen is described, and front() needs there to be one. A clear at the very
  // start of the bytes leaves no empty screen before it, so the cleared screen is then the first.
  std::vector<Screen> screens = screens_of(bytes, codes);
  for (const Row& row : screens.front().rows)
    lines.push_back(described(row));
  return lines;
}

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// A SAUCE record of a character file of ANSI, `columns` wide, with its flags and font name,
// after a 0x1A.
std::string sauce(int columns, int flags, const std::string& font = "") {
  // The record is 128 bytes, 7 of them the mark, and the offsets here count from its "S". The 0x1A
  // put before it on return moves each of them up by one.
  std::string record = "SAUCE00" + std::string(121, '\0');
  record[94] = 1;
  record[95] = 1;
  // The width is two bytes, low byte first: 65535 is 0xFF 0xFF, and 40 is 0x28 and 0.
  record[96] = static_cast<char>(columns & 0xFF);
  record[97] = static_cast<char>(columns >> 8);
  record[105] = static_cast<char>(flags);
  // The font name overwrites as many zeros as it is long. The field has 22 bytes, from 106 to the
  // end, and a longer name would make the record longer than 128.
  record.replace(106, font.size(), font);
  return "\x1a" + record;
}

}  // namespace

// |00 to |15 set the foreground and |16 to |23 the background, each leaving the other side alone;
// |24 and an unfinished |1 stay text. A bare line feed keeps the column: in "a\nb\rc" the b lands
// in the second column and c is then written before it, which gives "cb".
TEST(Screens, BoardCodesColourTheTextAndTakeNoColumn) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"plain", {"{7,0}plain"}},
      {"|04red|15white", {"{4,0}red{15,0}white"}},
      {"|17on blue|00black", {"{7,1}on blue{0,1}black"}},
      {"|17|08a|16b|23c", {"{8,1}a{8,0}b{8,7}c"}},  // the first and last of each half
      {"^Ahid^", {"{7,0}hid^"}},
      {"|24|9x|1", {"{7,0}|24|9x|1"}},
      {"a^B|04", {"{7,0}a"}},  // codes that end the file
      {"a|04^B", {"{7,0}a"}},
      {"a\r\nb\r\n", {"{7,0}a", "{7,0}b"}},
      {"a\nb\rc", {"{7,0}a", "{7,0}cb"}},  // a terminal moves its cursor
      {"\xB3\xC4\x01", {"{7,0}\u2502\u2500\u263A"}},
      {"|12one\r\ntwo", {"{12,0}one", "{12,0}two"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_screen(c.bytes), c.lines) << c.bytes;
}

TEST(Screens, TheScreenCodeStartsAFreshScreen) {
  // The line end after each %CL stays on the fresh screen, so its text is in row 1. The colour set
  // by |01 outlives the second clear, and "next" is still {1,0}.
  std::vector<Screen> screens = screens_of("%CL\r\n|01box\r\n%CL\r\nnext\r\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(screens[0].shape.cleared);
  EXPECT_EQ(described(screens[0].rows[1]), "{1,0}box");
  EXPECT_EQ(described(screens[1].rows[1]), "{1,0}next");
  // Only the exact code clears: "%cl" is text.
  EXPECT_EQ(screens_of("%cl").size(), 1u);
  EXPECT_EQ(first_screen("%cl"), Lines{"{7,0}%cl"});
}

// Left to choose, the reader takes pipes and carets as text once the bytes hold an ANSI sequence
// or a SAUCE record, but %CL beside a sequence makes them codes again. Bold adds 8 to a colour
// chosen by a pipe code too, so |04 and SGR 1 give 12.
TEST(Screens, WhichCodesAFileCarries) {
  struct Case {
    std::string name;
    std::string bytes;
    Codes codes;
    Lines lines;
  } cases[] = {
      {"ANSI art shows its pipes and carets",
       "|04a^b\x1b[1mX",
       Codes::automatic,
       {"{7,0}|04a^b{15,0}X"}},
      {"a display file with ANSI in it", "%CL|04a\x1b[1mb", Codes::automatic, {"{4,0}a{12,0}b"}},
      {"a SAUCE record makes it art", "|04a" + sauce(80, 0), Codes::automatic, {"{7,0}|04a"}},
      {"asked for pipe codes", "|04red\x1b[1mX|17Y", Codes::pipe, {"{4,0}red{12,0}X{12,1}Y"}},
      {"asked for none", "|04^a%CL", Codes::none, {"{7,0}|04^a%CL"}},
      {"a caret does not swallow an escape", "^\x1b[31mRED", Codes::pipe, {"{7,0}^{4,0}RED"}},
      {"nor a line end", "a^\r\nb", Codes::pipe, {"{7,0}a^", "{7,0}b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_screen(c.bytes, c.codes), c.lines) << c.name;
}

// Reverse swaps the plain colours before bold brightens the foreground: 4 on 1 becomes 1 on 4, and
// bold makes it 9 on 4. Erases towards the start include the cursor's own cell: in "abcdef" moved
// back three, the cursor is on d, so four cells are blanked and "ef" is left. Such blanks stay as
// cells, while an erase to the row's end shortens the row to "abc".
TEST(Screens, AnsiSequencesColourAndMoveAsADosTerminalDoes) {
  std::string full_row = std::string(80, '0');
  struct Case {
    std::string name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"bold is the bright foreground",
       "\x1b[1;33mYellow\x1b[0m plain",
       {"{14,0}Yellow{7,0} plain"}},
      {"foreground and background", "\x1b[31;44mred on blue", {"{4,1}red on blue"}},
      {"blink blinks without iCE colours", "\x1b[5;40mX\x1b[25mY", {"{7,0,b}X{7,0}Y"}},
      {"bright colours", "\x1b[91mA\x1b[102mB\x1b[39;49mC", {"{12,0}A{12,10}B{7,0}C"}},
      {"the first and last of each range of colours",
       "\x1b[44m\x1b[40;30mA\x1b[37;47mB\x1b[90;100mC\x1b[97;107mD",
       {"{0,0}A{7,7}B{8,8}C{15,15}D"}},
      {"reverse swaps the colours, bold stays bright",
       "\x1b[1;31;44m\x1b[7mR\x1b[27mN",
       {"{9,4}R{12,1}N"}},
      {"an empty SGR resets", "\x1b[1;31mA\x1b[mB", {"{12,0}A{7,0}B"}},
      {"bold ends", "\x1b[1mA\x1b[22mB", {"{15,0}A{7,0}B"}},
      {"back and over", "ab\x1b[2Dc", {"{7,0}cb"}},
      {"forward writes nothing: the cells passed over stay black",
       "A\x1b[10C\x1b[41mB\x1b[0m\r\n",
       {"{7,0}A" + blanks(10) + "{7,4}B"}},
      {"up", "a\r\nb\x1b[AX", {"{7,0}aX", "{7,0}b"}},
      {"up two", "a\r\nb\r\nc\x1b[2AX", {"{7,0}aX", "{7,0}b", "{7,0}c"}},
      {"down", "a\x1b[2Bb", {"{7,0}a", "", "{7,0} b"}},
      {"to a place", "\x1b[2;3Hx", {"", "{7,0}  x"}},
      {"to a row alone, and a column alone", "\x1b[2Hx\x1b[;3Hy", {"{7,0}  y", "{7,0}x"}},
      {"0 moves as 1 does",
       "a\r\nbc\x1b[0A\x1b[0DX\x1b[0;0HY\x1b[0B\x1b[0CZ",
       {"{7,0}YX", "{7,0}bcZ"}},
      {"saved and restored", "ab\x1b[sXY\x1b[uZ", {"{7,0}abZY"}},
      {"tab stops", "a\tb", {"{7,0}a       b"}},
      {"a tab in the last stop goes to the next line",
       std::string(79, 'x') + "\tY",
       {"{7,0}" + std::string(79, 'x'), "{7,0}Y"}},
      {"backspace and bell",
       "ab\x08"
       "c\x07",
       {"{7,0}ac"}},
      {"erase to the end of the row", "abcdef\x1b[3D\x1b[K", {"{7,0}abc"}},
      {"erase the row in the background", "abc\x1b[44m\x1b[2K", {"+{7,1}"}},
      {"erase to the row's start", "abcdef\x1b[3D\x1b[1K", {"{7,0}    ef"}},
      {"erase below", "aaa\r\nbbb\x1b[A\x1b[D\x1b[J", {"{7,0}aa"}},
      {"erase above", "aaa\r\nbbb\x1b[1J", {"", "{7,0}    "}},
      {"the last column moves the cursor to the next line at once",
       full_row + "\r\ny",
       {"{7,0}" + full_row, "", "{7,0}y"}},
      {"forward stops at the margin; the wrap comes with the last column",
       "\x1b[70CX\x1b[9CY\x1b[3CZ",
       {"{7,0}" + blanks(70) + "X" + blanks(8) + "Y", "{7,0}   Z"}},
      {"back stops at the left margin after a wrap",
       full_row + "\x1b[DX",
       {"{7,0}" + full_row, "{7,0}X"}},
      {"a line wraps after 80 columns",
       std::string(81, 'x'),
       {"{7,0}" + std::string(80, 'x'), "{7,0}x"}},
      {"other sequences are passed over", "\x1b[?7h\x1b[=7h\x1b[0Z\x1b[2@x", {"{7,0}x"}},
      {"a terminal's own mode or an intermediate byte is passed over, whatever its final",
       "\x1b[?1m\x1b[=31m\x1b[<5C\x1b[>2J\x1b[ 1mx",
       {"{7,0}x"}},
      {"a sequence cut off by a byte shows that byte", "\x1b[3\x01X", {"{7,0}\u263AX"}},
      {"a sequence cut off by the end shows nothing", "ab\x1b[3", {"{7,0}ab"}},
      {"the end mark ends the data",
       "a\x1a"
       "b",
       {"{7,0}a"}},
  };
  // In the margin case X is written at column 70, counted from 0, and moves the cursor to 71. Nine
  // forward would be 80 but stops at 79, where Y fills the last column and wraps. Three forward on
  // the new row then put Z after three blanks.
  for (const Case& c : cases)
    EXPECT_EQ(first_screen(c.bytes), c.lines) << c.name;
}

// In the sequences ending in t, a first part of 1 means the foreground and 0 the background. Bold
// does not brighten the nearest colour but the last palette choice: over #010203, nearest 0, it
// gives 15, the default 7 and 8. The xterm numbers 0 to 15 are palette colours in ANSI order, so 9
// is 12 here, while 16 and above are kept as 24 bits.
TEST(Screens, TwentyFourBitColoursAreKeptBesideThePalettesNearest) {
  struct Case {
    std::string name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a foreground and a background, as PabloDraw writes them",
       "\x1b[1;255;128;0tA\x1b[0;0;0;250tB",
       {"{6#FF8000,0}A{6#FF8000,1#0000FA}B"}},
      {"a colour of the palette's own keeps its 24 bits", "\x1b[1;170;0;0tA", {"{4#AA0000,0}A"}},
      {"a choice from the palette ends it, on its own side only",
       "\x1b[1;1;2;3t\x1b[0;4;5;6tA\x1b[31mB\x1b[44mC",
       {"{0#010203,0#040506}A{4,0#040506}B{4,1}C"}},
      {"bold and blink choose the bright half, and end it",
       "\x1b[1;1;2;3t\x1b[0;4;5;6tA\x1b[1mB\x1b[5mC",
       {"{0#010203,0#040506}A{15,0#040506}B{15,0,b}C"}},
      {"a reset and a pipe code end it",
       "\x1b[1;9;9;9tA\x1b[0mB\x1b[0;9;9;9tC|17D",
       {"{0#090909,0}A{7,0}B{7,0#090909}C{7,1}D"}},
      {"reverse swaps them", "\x1b[1;255;255;254t\x1b[7mR", {"{0,15#FFFFFE}R"}},
      {"xterm's 24-bit and 256 colours",
       "\x1b[38;2;1;2;3;48;5;196mA\x1b[38;5;9;48;5;4mB\x1b[48;5;232mC",
       {"{0#010203,4#FF0000}A{12,1}B{12,0#080808}C"}},
      {"an erase takes the 24-bit background", "\x1b[0;1;2;3t\x1b[K", {"+{7,0#010203}"}},
      {"xterm's colours of parts 0 and the first past the palette",
       "\x1b[44;38;2;0;0;0;48;5;0mA\x1b[38;5;16mB\x1b[38;5;15mC",
       {"{0#000000,0}AB{15,0}C"}},
      {"a window's sequences and parts out of range are passed over",
       "\x1b[8;25;80t\x1b[1;256;0;0t\x1b[2;1;1;1t\x1b[38;2;300;0;0mA\x1b[38;5mB",
       {"{7,0}AB"}},
  };
  // Codes::pipe is asked for because one case ends a 24-bit colour with |17, which would be text
  // beside ANSI sequences if the reader chose for itself.
  for (const Case& c : cases)
    EXPECT_EQ(first_screen(c.bytes, Codes::pipe), c.lines) << c.name;
}

TEST(Screens, HugeMovesStayInsideTheScreen) {
  // The page has 25 rows, so a cursor stopped at its bottom writes X after 24 empty rows. Of the
  // numbers in the cases, some do not fit in 32 bits and one not even in 64.
  Lines below(24, "");
  below.push_back("{7,0}X");
  struct Case {
    std::string name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"down stops at the page's bottom", "\x1b[2000000000BX", below},
      {"twice", "\x1b[2147483647B\x1b[2147483647BX", below},
      {"a place below the page", "\x1b[99999999999999999999;1HX", below},
      {"rows that show nothing at the end are not kept", "x" + std::string(40, '\n'), {"{7,0}x"}},
      {"up stops at the page's top", "a\r\n\x1b[99AX", {"{7,0}X"}},
      {"line feeds scroll the page past rows never written", std::string(30, '\n') + "X",
       [] {
         // Line feeds scroll where cursor moves stop: 30 of them put X on the 31st row. The empty
         // rows above it are kept, as only those after the last row that shows something are
         // dropped.
         Lines rows(30, "");
         rows.push_back("{7,0}X");
         return rows;
       }()},
      {"forward stops at the margin", "\x1b[99999999999999CX", {"{7,0}" + blanks(79) + "X"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_screen(c.bytes), c.lines) << c.name;
  // Below a page that scrolled, the cursor reaches only the last 25 rows.
  std::string scrolled;
  for (int row = 0; row < 40; ++row)
    scrolled += "r\r\n";
  // The cursor is on the 41st row after the loop, so the page starts at row 16, counted from 0.
  // The move to 1;1 goes there and X replaces its r; 50 up then stays on that row, and Y follows
  // X. The empty 41st row is not kept, hence 40.
  Lines rows = first_screen(scrolled + "\x1b[1;1HX\x1b[50AY");
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows[16], "{7,0}XY");  // the page's top: rows 16 to 40
}

TEST(Screens, ClearsPaintTheBackgroundAndStartAFreshScreen) {
  // The clear also takes the cursor home: "new" starts at the first column of the first row, not
  // after "old".
  std::vector<Screen> cleared = screens_of("old\x1b[2Jnew");
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(described(cleared[1].rows[0]), "{7,0}new");
  Lines blue = first_screen("\x1b[44m\x1b[2J");
  // All 25 rows are kept though nothing was written, because a rest in another colour counts as
  // something to show.
  EXPECT_EQ(blue, Lines(25, "+{7,1}"));
}

TEST(Screens, ASauceRecordGivesTheWidthAndTheColoursAndIsNotShown) {
  // 40 columns: the 0x1A, the comment block and the record itself are not shown.
  std::string record = sauce(40, 0).substr(1);
  // The count tells how much before the record is the comment block: 5 bytes of "COMNT" and 64 for
  // each line, here 69.
  record[104] = 1;  // one comment line
  std::string art = std::string(41, 'a') + "\x1a" + "COMNT" + std::string(64, 'c') + record;
  // At 40 columns the 41st letter wraps to a second row, which shows that the width was taken from
  // the record.
  EXPECT_EQ(first_screen(art), (Lines{"{7,0}" + std::string(40, 'a'), "{7,0}a"}));
  EXPECT_EQ(without_sauce(art).columns, 40);
  EXPECT_EQ(without_sauce(art).content, std::string(41, 'a'));
  EXPECT_EQ(without_sauce("no record").content, "no record");
  EXPECT_EQ(without_sauce(sauce(40, 0).substr(1)).columns, 40);  // a record and nothing else
  // A record without its 0x1A is not shown either.
  EXPECT_EQ(first_screen("x" + sauce(80, 0).substr(1)), Lines{"{7,0}x"});
  // iCE colours: blink is the bright background.
  EXPECT_EQ(first_screen("\x1b[5;41mX" + sauce(80, 1)), Lines{"{7,12}X"});
  EXPECT_TRUE(screens_of(sauce(80, 1)).front().shape.ice);
  // The letter spacing and the font that the record asks for.
  ScreenShape shape = screens_of("x" + sauce(80, 4, "IBM VGA50")).front().shape;
  // Flags of 4 put the value 2 into bits 1 and 2, which is 9 pixels; the 2 used below puts 1
  // there, which is 8.
  EXPECT_TRUE(shape.nine_pixel);
  EXPECT_EQ(shape.font, "IBM VGA50");
  shape = screens_of("x" + sauce(80, 2, std::string(22, 'f'))).front().shape;
  EXPECT_FALSE(shape.nine_pixel);  // 8 pixels asked for
  // A name of all 22 bytes has no closing zero and ends with the record.
  EXPECT_EQ(shape.font, std::string(22, 'f'));
  // No screen is wider than the widest drawn.
  EXPECT_EQ(columns_of(sauce(65535, 0)), widest_screen);
  // A width of 0 means that none is given and falls back to 80, while 1 is taken as it stands.
  EXPECT_EQ(columns_of(sauce(0, 0)), 80);
  EXPECT_EQ(columns_of(sauce(1, 0)), 1);
  EXPECT_EQ(screens_of(std::string(300, 'w') + sauce(65535, 0)).front().rows.front().cells.size(),
            static_cast<std::size_t>(widest_screen));
}

TEST(Screens, OnlyWhatTheRecordSaysIsTakenFromIt) {
  // A record without its 0x1A, 40 columns wide, changed at one offset.
  auto record = [](std::size_t at, char value) {
    // substr drops the 0x1A, so that `at` is the offset in the record itself: 94 and 95 the types,
    // 104 the count of comment lines.
    std::string bytes = sauce(40, 0).substr(1);
    bytes[at] = value;
    return bytes;
  };
  const std::string block = "COMNT" + std::string(64, 'c');
  struct Case {
    std::string name;
    std::string bytes;
    std::string content;
    int columns;
  } cases[] = {
      {"a comment block and nothing before it", block + record(104, 1), "", 40},
      {"a comment line counted, yet no block", std::string(100, 'a') + record(104, 1),
       std::string(100, 'a'), 40},
      {"COMNT at the art's end, no line counted", "xCOMNT" + record(104, 0), "xCOMNT", 40},
      {"a comment line counted, longer than the art", "x" + record(104, 1), "x", 40},
      {"ANSiMation, a character file too", "x" + record(95, 2), "x", 40},
      {"a file type past the character files", "x" + record(95, 3), "x", 0},
      {"not a character file", "x" + record(94, 2), "x", 0},
  };
  // A comment block is taken off only where a line is counted and "COMNT" stands 69 bytes before
  // the record; otherwise the art is kept whole, also where it is shorter than that. A record of
  // another type is still found and removed, but its width is not used and columns is 0.
  for (const Case& c : cases) {
    Sauce found = without_sauce(c.bytes);
    EXPECT_TRUE(found.found) << c.name;
    EXPECT_EQ(found.content, c.content) << c.name;
    EXPECT_EQ(found.columns, c.columns) << c.name;
  }
}

TEST(Screens, OnlyThePageIsHeldWhileTheArtScrolls) {
  std::string art;
  for (int row = 0; row < 1000; ++row)
    art += "\x1b[44mrow\x1b[K\r\n";
  int handed = 0;
  std::size_t most_cells = 0;
  // The first function is told of each screen's shape and ignored here; the second gets each
  // finished row. It counts into the locals above by reference, so they must outlive the drawing.
  ScreenSink sink{[](const ScreenShape&) {},
                  [&](const Row& row) {
                    ++handed;
                    most_cells = std::max(most_cells, row.cells.size());
                  }};
  draw_screens(art, Codes::automatic, sink);
  // The last line end leaves the cursor on a further row, which shows nothing and is not handed
  // over, so the count is 1000 and not 1001.
  EXPECT_EQ(handed, 1000);
  EXPECT_EQ(most_cells, 3u);  // the erase is kept as the colour of the row's rest
}
