#include "control/arguments.h"

#include <string_view>

#include "control/run.h"
#include "control/usage.h"
#include "files/parse_number.h"
#include "platform/platform.h"

namespace {

// The command tail ends at a carriage return or a NUL byte.
Text cut_at_line_end(const Text& tail) {
  return tail.substr(0, tail.find_first_of(Text("\r\0", 2)));
}

// The whole argument strings, trimmed and upper-cased, that ask for help or the version
// instead of a run; every other command line is read as the colour and the display file.
struct Request {
  std::string_view argument;
  void (*show)();
};

constexpr Request requests[] = {
    {"--HELP", show_usage}, {"-H", show_usage},          {"-?", show_usage},
    {"/?", show_usage},     {"--VERSION", show_version}, {"-V", show_version},
};

}  // namespace

void parse_arguments(RunState& state, const Text& command_tail) {
  Text tail = cut_at_line_end(command_tail);
  if (trim_left(tail).empty()) {
    show_usage();
    end_run();
  }
  Text arguments = upper_case(trim_right(trim_left(tail)));
  for (const Request& request : requests) {
    if (arguments == request.argument) {
      request.show();
      end_run();
    }
  }
  FailureContext command_line(
      "the command line",
      "it begins with the frame colour, a digit 1 to 9, then the display file: tavok 8 " +
          platform::example_display_path());
  // One failing call a line, so that each has a failure site of its own.
  Text first_character = left(arguments, 1);
  double colour_value = parse_number(first_character);
  state.colour = to_single(colour_value);
  std::int16_t rest_length = to_int16(32767);
  Text rest = mid(arguments, 2, rest_length);
  state.display_path = trim_left(trim_right(rest));
  if (state.colour == 0) state.colour = 8;
  state.colour_code = Text("0") + static_cast<char>('0' + to_int16(state.colour));
}
