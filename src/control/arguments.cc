#include "control/arguments.h"

#include <string_view>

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
  Asked asked;
};

constexpr Request requests[] = {
    {"--HELP", Asked::usage}, {"-H", Asked::usage},          {"-?", Asked::usage},
    {"/?", Asked::usage},     {"--VERSION", Asked::version}, {"-V", Asked::version},
};

// What the trimmed, upper-cased argument string asks for.
Asked asked_by(const Text& arguments) {
  if (arguments.empty()) return Asked::usage;
  for (const Request& request : requests) {
    if (arguments == request.argument) return request.asked;
  }
  return Asked::run;
}

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

Asked parse_arguments(RunState& state, const Text& command_tail) {
  Text arguments = upper_case(trim_right(trim_left(cut_at_line_end(command_tail))));
  Asked asked = asked_by(arguments);
  if (asked != Asked::run) return asked;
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
  return Asked::run;
}

std::string colour_note(const Text& command_tail) {
  Text written = trim_right(trim_left(cut_at_line_end(command_tail)));
  if (asked_by(upper_case(written)) != Asked::run || written[0] == '%') return "";
  if (!is_digit(written[0])) {
    return "the command line's first character, \"" + written.substr(0, 1) +
           "\", is no digit, yet it was taken for the colour (8) and left out of the display "
           "path; give the colour first: tavok 8 " +
           written;
  }
  if (written.size() > 1 && is_digit(written[1])) {
    return "the colour is one digit, 1 to 9: \"" + written + "\" is read as colour " +
           written.substr(0, 1) + " and the display path \"" + trim_left(written.substr(1)) + "\"";
  }
  return "";
}
