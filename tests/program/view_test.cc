// The previewer on display files that tavok wrote, through the built programs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "support/board.h"
#include "support/process.h"

namespace {

// Makes display files with the built tavok, hands them to tavok-view and compares what comes out
// with exact bytes or telling pieces of them. The helper below writes a one-entry list and its
// position file, runs tavok once and returns the path of the display, so most tests begin from
// real output. From there they cover the terminal form, the HTML page, the ANSI export, standard
// input and the errors. The last test repeats some runs under wine and expects the Linux build's
// bytes. Bad usage ends with status 2, a file that cannot be shown with 1.
std::string example_display(const Board& board) {
  board.write("tavok.txt", "|15Welcome to the |11Midnight Relay\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  EXPECT_EQ(run_tavok({"8 show.ans"}, board.path()).status, 0);
  return board.at("show.ans");
}

// A box character takes three bytes in UTF-8, so the string constructor that repeats a single char
// cannot build the rule.
std::string repeated(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i)
    result += text;
  return result;
}

}  // namespace

TEST(View, TheBoxLinesUpOnATerminal) {
  SKIP_FOR_WINDOWS_BUILD("it has no real console");
  Board board;
  Finished shown = run_program(TAVOK_VIEW_BINARY, {example_display(board)}, board.path());
  EXPECT_EQ(shown.status, 0);
  std::string rule = repeated("\u2500", 76);
  // Between the upright lines each row is 76 columns wide: two spaces, the 29 characters of the
  // text, and 74 - 29 = 45 spaces of padding. The colour codes take up no columns, so they are
  // left out of that count. The first line is the empty row at the top of the screen.
  std::string expected =
      "\x1b[0m\n"
      "\x1b[90;40m \u250C" +
      rule +
      "\u2510\x1b[0m\n"
      "\x1b[90;40m \u2502  \x1b[97;40mWelcome to the \x1b[96;40mMidnight Relay" +
      std::string(74 - 29, ' ') +
      "\x1b[90;40m\u2502\x1b[0m\n"
      "\x1b[90;40m \u2514" +
      rule +
      "\u2518\x1b[0m\n"
      "\x1b[0m";
  EXPECT_EQ(shown.output, expected);
}

TEST(View, HtmlIsOnePageWithTheVgaPalette) {
  Board board;
  Finished shown = run_program(TAVOK_VIEW_BINARY, {"--html", example_display(board)}, board.path());
  EXPECT_EQ(shown.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(shown.output.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(shown.output.find("<span style=\"color:#FFFFFF;background:#000000\">Welcome to the "),
            std::string::npos);
  // The list's code |11 becomes the VGA bright cyan.
  EXPECT_NE(shown.output.find("color:#55FFFF"), std::string::npos);
  EXPECT_NE(shown.output.find(" \u250C" + repeated("\u2500", 76) + "\u2510"), std::string::npos);
  EXPECT_EQ(shown.output.find("<script"), std::string::npos);
  EXPECT_EQ(shown.output.find("http"), std::string::npos);  // nothing fetched from outside
}

TEST(View, AMissingFileIsReportedWithItsReason) {
  Board board;
  Finished shown = run_program(TAVOK_VIEW_BINARY, {board.at("absent.ans")}, board.path());
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.errors, "tavok-view: " + board.at("absent.ans") + ": no such file\n");
}

TEST(View, NoFileOrTwoFormsAtOnceIsWrongUsage) {
  Board board;
  board.write("f.ans", "x");
  struct Wrong {
    std::vector<std::string> words;
    std::string says;  // the first line on standard error
  } wrongs[] = {
      {{}, "no file to show: give a display file, an ANSI file or -"},
      {{"--html", "--ansi", "f.ans"},
       "--html, --ansi and --png each choose the output: give one of them"},
  };
  for (const Wrong& wrong : wrongs) {
    Finished refused = run_program(TAVOK_VIEW_BINARY, wrong.words, board.path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.output, "");
    // Only the first line is compared, so more help may follow it. Without any line end, npos + 1
    // wraps to 0, the piece is empty and the check fails.
    EXPECT_EQ(refused.errors.substr(0, refused.errors.find('\n') + 1),
              "tavok-view: " + wrong.says + "\n");
  }
}

TEST(View, ADashReadsStandardInputAsListNextWritesIt) {
  Board board;
  board.write("tavok.txt", "|15One\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  Finished next = run_program(TAVOK_LIST_BINARY, {"next", "4"}, board.path());
  ASSERT_EQ(next.status, 0);
  board.write("next.ans", next.output);
  // The same bytes go in once through standard input and once as a file, so the two outputs must
  // agree.
  Finished piped = run_program(TAVOK_VIEW_BINARY, {"-"}, board.path(), next.output);
  Finished named = run_program(TAVOK_VIEW_BINARY, {"next.ans"}, board.path());
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output, named.output);
  // Equal outputs could both be empty; finding the entry's text rules that out.
  EXPECT_NE(piped.output.find("One"), std::string::npos);
}

TEST(View, TheAnsiFormIsWrittenByteForByteWithItsSauceRecord) {
  // On every host: no line end is turned into another on the way out (Windows text mode would
  // write CR CR LF and make the SAUCE record's size wrong).
  Board board;
  std::string display = example_display(board);
  Finished ansi =
      run_program(TAVOK_VIEW_BINARY, {"--ansi", "--sauce", "Box", display}, board.path());
  ASSERT_EQ(ansi.status, 0) << ansi.errors;
  EXPECT_EQ(ansi.output.find("\r\r"), std::string::npos);
  // The test stops here on a short output, because the unsigned subtraction below would wrap to a
  // huge offset.
  ASSERT_GT(ansi.output.size(), 129u);
  std::size_t body = ansi.output.size() - 129;
  EXPECT_EQ(ansi.output.substr(body, 8), "\x1aSAUCE00");
  // The file size stands 90 bytes into the record, one more after the 0x1A, with its lowest byte
  // first. It counts what comes before the 0x1A, which is body: 300 would be stored as 44, 1, 0,
  // 0, and 44 | 1 << 8 gives 300. Reading through unsigned char keeps bytes above 127 from turning
  // negative.
  const auto* size = reinterpret_cast<const unsigned char*>(ansi.output.data() + body + 91);
  EXPECT_EQ(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24, static_cast<int>(body));
  // The box's four rows: the cleared screen's empty first row, then three ending in CR LF.
  EXPECT_EQ(std::count(ansi.output.begin(), ansi.output.begin() + static_cast<long>(body), '\n'),
            4);
}

TEST(View, TheWindowsBuildWritesTheSameBytes) {
  // tavok-view.exe under wine, beside the tavok.exe under test: standard output is binary, so
  // its ANSI export and HTML page are byte for byte those of the Linux build.
  if (!program_is_windows_build()) GTEST_SKIP() << "only where the Windows build is tested";
  std::string windows_view = std::string(TAVOK_WINDOWS_VIEW);
  if (::access(windows_view.c_str(), R_OK) != 0) GTEST_SKIP() << windows_view << " not built";
  Board board;
  std::string display = example_display(board);
  // The art mixes CR LF with a bare LF and erases to the line's end on a coloured background, so
  // both builds must treat these alike.
  board.write("art.ans", "\x1b[1;31mA\r\n\nB\x1b[44m\x1b[K");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--ansi", "--sauce", "Box", "show.ans"},
        std::vector<std::string>{"--ansi", "art.ans"},
        std::vector<std::string>{"--html", "art.ans"}}) {
    std::vector<std::string> under_wine = {windows_view};
    under_wine.insert(under_wine.end(), arguments.begin(), arguments.end());
    // Wine takes the Windows program as its first argument, and the run gets a longer limit of 60.
    Finished windows = run_program("/usr/bin/wine", under_wine, board.path(), "", 60);
    Finished linux = run_program(TAVOK_VIEW_BINARY, arguments, board.path());
    EXPECT_EQ(windows.status, 0) << windows.errors;
    EXPECT_EQ(windows.output, linux.output) << arguments.front() << " " << arguments.back();
  }
  // The Windows build has to refuse --png plainly and leave no p.png behind.
  Finished picture = run_program("/usr/bin/wine", {windows_view, "--png", "p.png", "art.ans"},
                                 board.path(), "", 60);
  EXPECT_EQ(picture.status, 1);
  EXPECT_NE(picture.errors.find("this build draws no pictures"), std::string::npos);
  EXPECT_FALSE(board.read("p.png").has_value());
}
