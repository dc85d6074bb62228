// The previewer's HTML page opened in headless Chromium: the screenshot has the page's size and
// shows the frame and the entry in their palette colours.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "support/board.h"
#include "support/process.h"

namespace {

// Follows one entry from tavok through tavok-view's HTML to the pixels that Chromium paints. The
// test writes a display file, saves the HTML page made from it, takes a screenshot and counts the
// pixels of each exact colour. read_png turns the screenshot into raw RGB bytes with an outside
// converter. Where Chromium or a working converter is missing, the test is skipped, not failed.
std::string chromium_path() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

struct Picture {
  int width = 0;
  int height = 0;
  std::string rgb;  // three bytes a pixel, row by row
  std::string colour_at(int x, int y) const {
    char hex[8];
    // Pixels lie row by row at three bytes each: with width 900, pixel (2, 2) starts at 3 * (2 *
    // 900 + 2) = 5406. The unsigned type keeps bytes above 127 from printing as negative numbers.
    // Nothing checks the range, so x and y must lie inside the picture.
    const auto* pixel = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * width + x);
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", pixel[0], pixel[1], pixel[2]);
    return hex;
  }
};

// The PNG as pixels, through `convert FILE ppm:-`; empty when that does not work here.
Picture read_png(const std::string& path) {
  Picture picture;
  std::string command = "convert '" + path + "' ppm:- 2>/dev/null";
  std::string ppm;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      ppm.append(buffer, count);
    ::pclose(pipe);
  }
  std::istringstream header(ppm);
  std::string magic;
  int maximum = 0;
  header >> magic >> picture.width >> picture.height >> maximum;
  if (magic != "P6" || maximum != 255) return {};
  // Exactly one whitespace byte separates the header from the pixels. Skipping more would eat
  // pixel bytes that happen to look like blanks. After "255" in a header for 900 by 200 the
  // position is 14, so the pixels start at 15.
  std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  picture.rgb = ppm.substr(start);
  if (picture.rgb.size() != static_cast<std::size_t>(3 * picture.width * picture.height)) return {};
  return picture;
}

// The page `html` of the board as headless Chromium shows it in a window of the size; nothing
// where Chromium made no screenshot (an empty picture where its pixels cannot be read).
std::optional<Picture> screenshot(const std::string& chromium, const Board& board,
                                  const std::string& html, int width, int height) {
  board.make_directory("profile");
  std::vector<std::string> arguments = {
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--user-data-dir=" + board.at("profile"),
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + board.at("shot.png"),
      "file://" + board.at(html)};
  if (::geteuid() == 0) arguments.insert(arguments.begin(), "--no-sandbox");
  Finished shot = run_program(chromium, arguments, board.path(), "", 60);
  if (!board.read("shot.png").has_value()) {
    ADD_FAILURE() << shot.errors;
    return std::nullopt;
  }
  return read_png(board.at("shot.png"));
}

}  // namespace

TEST(ViewInBrowser, TheBoxShowsInItsColours) {
  std::string chromium = chromium_path();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed";
  Board board;
  board.write("tavok.txt", "|15WELCOME |11MIDNIGHT RELAY\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  ASSERT_EQ(run_tavok({"8 show.ans"}, board.path()).status, 0);
  Finished page = run_program(TAVOK_VIEW_BINARY, {"--html", board.at("show.ans")}, board.path());
  ASSERT_EQ(page.status, 0);
  board.write("show.html", page.output);
  std::optional<Picture> shot = screenshot(chromium, board, "show.html", 900, 200);
  ASSERT_TRUE(shot.has_value());
  Picture& picture = *shot;
  if (picture.width == 0) GTEST_SKIP() << "cannot read PNG pixels here (convert ... ppm:-)";
  EXPECT_EQ(picture.width, 900);
  EXPECT_EQ(picture.height, 200);
  EXPECT_EQ(picture.colour_at(2, 2), "#202020");  // the page around the screen
  std::map<std::string, int> counts;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      ++counts[picture.colour_at(x, y)];
  }
  EXPECT_GT(counts["#000000"], 10000);  // the screen's black
  EXPECT_GT(counts["#555555"], 500);    // the frame, colour 8
  EXPECT_GT(counts["#FFFFFF"], 20);     // "WELCOME", colour 15
  EXPECT_GT(counts["#55FFFF"], 20);     // "MIDNIGHT RELAY", colour 11
}

TEST(ViewInBrowser, FullBlocksShowNoSeams) {
  std::string chromium = chromium_path();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed";
  Board board;
  // Rows of full blocks, red above blue, with a row of half red, half blue between.
  std::string art;
  for (int row = 0; row < 8; ++row) {
    art += row < 4 ? "\x1b[31m" : "\x1b[34m";
    art += row == 4 ? "\x1b[31m" + std::string(20, '\xDB') + "\x1b[34m" + std::string(20, '\xDB')
                    : std::string(40, '\xDB');
    art += "\r\n";
  }
  board.write("blocks.ans", art);
  Finished page = run_program(TAVOK_VIEW_BINARY, {"--html", "blocks.ans"}, board.path());
  ASSERT_EQ(page.status, 0) << page.errors;
  board.write("blocks.html", page.output);
  std::optional<Picture> shot = screenshot(chromium, board, "blocks.html", 900, 400);
  ASSERT_TRUE(shot.has_value());
  const Picture& picture = *shot;
  if (picture.width == 0) GTEST_SKIP() << "cannot read PNG pixels here (convert ... ppm:-)";
  // Within the blocks' bounds every pixel is the one colour or the other.
  int left = picture.width, right = -1, top = picture.height, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.colour_at(x, y) != "#AA0000" && picture.colour_at(x, y) != "#0000AA") continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  ASSERT_GT(right - left, 200);
  ASSERT_GT(bottom - top, 100);
  int seams = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      std::string colour = picture.colour_at(x, y);
      if (colour != "#AA0000" && colour != "#0000AA" && ++seams <= 3) {
        ADD_FAILURE() << colour << " at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(seams, 0);
}
