/*
 * Answers the command lines that ask for no run. answer_without_run picks the text by what was
 * asked, has it written and ends the process, so control does not come back to its caller. The
 * screens are tables of lines, and one writer serves both the usage and the help, which puts its
 * own lines after the usage lines. Colours are set only where the output is the console.
 */
#include "control/usage.h"

#include <span>
#include <string>
#include <string_view>

#include "control/run.h"
#include "platform/platform.h"
#include "shared/shown_line.h"

namespace {

constexpr int light_grey = 7;
constexpr int white = 15;
constexpr int light_blue = 9;
constexpr int black = 0;

struct UsageLine {
  int colour;  ///< Foreground set before the line; 0 keeps the colour as it is.
  std::string text;
};

const UsageLine usage_lines[] = {
    {light_grey, ""},
    {0, "TAVOK.EXE - Usage:"},
    {0, ""},
    {white, "TAVOK.EXE [COLOUR #] [PATH TO MISC DIRECTORY] "},
    {light_blue, "eg.  TAVOK.EXE 8 C:\\BBS\\MISC"},
};

// Writes the lines, each with its CR LF, in their colours where the output is the console.
void write_lines(std::span<const UsageLine> lines, bool console) {
  for (const UsageLine& line : lines) {
    // A colour stays in force until a line brings its own: the first light grey covers three
    // lines.
    if (console && line.colour != 0) platform::set_console_colour(line.colour, black);
    platform::write_output(line.text);
    platform::write_output("\r\n");
  }
}

}  // namespace

void show_usage() {
  bool console = platform::output_is_console();
  write_lines(usage_lines, console);
  if (console) platform::finish_console_colours();
}

void show_help() {
  bool console = platform::output_is_console();
  write_lines(usage_lines, console);
  // Built inside the call because its commands and paths are asked of the platform.
  const UsageLine help_lines[] = {
      {light_grey, ""},
      {0, "Typed here:  tavok COLOUR DISPLAY-FILE"},
      {0, "  COLOUR        the frame's colour, a digit 1 to 9"},
      {0, "  DISPLAY-FILE  the whole path of the display file to write (not a directory)"},
      {0, "Run it in the board's directory, which holds the board's list, tavok.txt, and its"},
      {0, "position file, tavok.pla: each run shows the next entry of the list. For example:"},
      {0, "  " + platform::change_directory_command(platform::example_board_directory()) +
              " && tavok 8 " + platform::example_display_path()},
      {0,
       "The manual: " + platform::manual_of("tavok") + ". The companions, each with its manual:"},
      {0, "  tavok-list  makes and keeps the board's list (" + platform::manual_of("tavok-list") +
              ")"},
      {0, "  tavok-view  shows a display file as callers see it (" +
              platform::manual_of("tavok-view") + ")"},
  };
  write_lines(help_lines, console);
  if (console) platform::finish_console_colours();
}

void show_version() { platform::write_output("tavok " TAVOK_VERSION "\r\n"); }

Text usage_mistake_line(const Text& command_tail) {
  std::string option = mistaken_option(command_tail);
  // With -h as the mistaken option this reads "tavok: -h takes nothing after it; see tavok
  // --help"; with -x, "tavok: unknown option -x; see tavok --help".
  return shown_on_one_line(
      "tavok: " +
      (is_request(option) ? option + " takes nothing after it" : "unknown option " + option) +
      "; see tavok --help");
}

void answer_without_run(Asked asked, const Text& command_tail) {
  switch (asked) {
    case Asked::usage: show_usage(); break;
    case Asked::help: show_help(); break;
    case Asked::version: show_version(); break;
    case Asked::mistake:
      platform::write_diagnostic(usage_mistake_line(command_tail));
      // No break is needed, as end_process does not return; the status is 2 here, while the
      // answers that break go on to end_run and status 0.
      platform::end_process(usage_mistake_status);
    case Asked::run: break;
  }
  end_run();
}
