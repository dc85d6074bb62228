#include "control/arguments.h"

#include "control/run.h"
#include "control/usage.h"
#include "files/parse_number.h"

namespace {

// The command tail ends at a carriage return or a NUL byte.
Text cut_at_line_end(const Text& tail) {
  return tail.substr(0, tail.find_first_of(Text("\r\0", 2)));
}

}  // namespace

void parse_arguments(RunState& state, const Text& command_tail) {
  Text tail = cut_at_line_end(command_tail);
  if (trim_left(tail).empty()) {
    show_usage();
    end_run();
  }
  Text arguments = upper_case(trim_right(trim_left(tail)));
  if (arguments == "--HELP") {
    show_usage();
    end_run();
  }
  if (arguments == "--VERSION") {
    show_version();
    end_run();
  }
  state.colour = to_single(parse_number(left(arguments, 1)));
  state.display_path = trim_left(trim_right(mid(arguments, 2, to_int16(32767))));
  if (state.colour == 0) state.colour = 8;
  state.colour_code = Text("0") + static_cast<char>('0' + to_int16(state.colour));
}
