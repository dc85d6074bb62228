/*
 * Writes the usage screen from a table of coloured lines, and the version line, through the
 * platform layer.
 */
#include "control/usage.h"

#include <string_view>

#include "platform/platform.h"

namespace {

constexpr int light_grey = 7;
constexpr int white = 15;
constexpr int light_blue = 9;
constexpr int black = 0;

struct UsageLine {
  int colour;  ///< Foreground set before the line; 0 keeps the colour as it is.
  std::string_view text;
};

// The empty first row serves to set light grey, which the two rows with colour 0 then keep.
constexpr UsageLine usage_lines[] = {
    {light_grey, ""},
    {0, "TAVOK.EXE - Usage:"},
    {0, ""},
    {white, "TAVOK.EXE [COLOUR #] [PATH TO MISC DIRECTORY] "},
    {light_blue, "eg.  TAVOK.EXE 8 C:\\BBS\\MISC"},
};

}  // namespace

void show_usage() {
  bool console = platform::output_is_console();
  for (const UsageLine& line : usage_lines) {
    // Redirected output gets the same text without the colour calls.
    if (console && line.colour != 0) platform::set_console_colour(line.colour, black);
    platform::write_output(line.text);
    platform::write_output("\r\n");
  }
  if (console) platform::finish_console_colours();
}

void show_version() { platform::write_output("tavok " TAVOK_VERSION "\r\n"); }
