#include "control/arguments.h"

#include <algorithm>
#include <string_view>

#include "files/parse_number.h"
#include "platform/platform.h"

namespace {

// The command tail ends at a carriage return or a NUL byte.
Text cut_at_line_end(const Text& tail) {
  return tail.substr(0, tail.find_first_of(Text("\r\0", 2)));
}

// The command line as it was typed, without the blanks around it.
Text written_of(const Text& command_tail) {
  return trim_right(trim_left(cut_at_line_end(command_tail)));
}

// The whole argument strings, trimmed and upper-cased, that ask for help or the version
// instead of a run, and what tavok then does.
struct Request {
  std::string_view argument;
  Asked asked;
};

constexpr Request requests[] = {
    {"--HELP", Asked::help}, {"-H", Asked::help},           {"-?", Asked::help},
    {"/?", Asked::help},     {"--VERSION", Asked::version}, {"-V", Asked::version},
};

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_letter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

// The length of the option that begins the written command line: a word that begins with
// "--", or "-" and a letter followed by letters, digits and dashes up to a blank or the end.
// 0 where it begins with none ("- x", "-c:\x" and "-1 x" begin with the colour "-").
std::size_t option_length(const Text& written) {
  if (written.compare(0, 2, "--") == 0) return std::min(written.find(' '), written.size());
  if (written.size() < 2 || written[0] != '-' || !is_letter(written[1])) return 0;
  std::size_t end = 2;
  while (end < written.size() &&
         (is_letter(written[end]) || is_digit(written[end]) || written[end] == '-'))
    ++end;
  return end == written.size() || written[end] == ' ' ? end : 0;
}

// What the written command line asks for.
Asked asked_by(const Text& written) {
  Text arguments = upper_case(written);
  if (arguments.empty()) return Asked::usage;
  for (const Request& request : requests) {
    if (arguments == request.argument) return request.asked;
  }
  return option_length(written) > 0 ? Asked::mistake : Asked::run;
}

}  // namespace

Asked parse_arguments(RunState& state, const Text& command_tail) {
  Text written = written_of(command_tail);
  Asked asked = asked_by(written);
  if (asked != Asked::run) return asked;
  Text arguments = upper_case(written);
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

std::string mistaken_option(const Text& command_tail) {
  Text written = written_of(command_tail);
  return asked_by(written) == Asked::mistake ? written.substr(0, option_length(written)) : "";
}

bool is_request(const Text& option) {
  Asked asked = asked_by(option);
  return asked == Asked::help || asked == Asked::version;
}

std::string instead_of_run(const Text& command_tail) {
  if (std::string option = mistaken_option(command_tail); is_request(option)) {
    return "refuses " + option + " with more after it";
  }
  switch (asked_by(written_of(command_tail))) {
    case Asked::usage: return "shows its usage screen";
    case Asked::help: return "shows its help";
    case Asked::version: return "shows its version";
    case Asked::mistake: return "refuses the unknown option " + mistaken_option(command_tail);
    case Asked::run: break;
  }
  return "runs";
}

std::string colour_note(const Text& command_tail) {
  Text written = written_of(command_tail);
  if (asked_by(written) != Asked::run || written[0] == '%') return "";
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
