#include "files/position_file.h"

#include "files/format_number.h"
#include "files/parse_number.h"
#include "files/text_file.h"
#include "platform/platform.h"

std::optional<Single> expected_position() {
  try {
    open_file(file_channel, "tavok.pla", FileMode::for_reading);
    Text line = read_line(file_channel);
    close_file(file_channel);
    double number = parse_number(trim_right(line));
    return to_single(number);
  } catch (const Failure&) {
    try {
      close_file(file_channel);
    } catch (const Failure&) {
    }
    return std::nullopt;
  }
}

void read_position(RunState& state, std::optional<Single> read_ahead) {
  if (read_ahead) {
    state.position = *read_ahead;  // the file read once: what it held then is the position
  } else {
    open_file(file_channel, "tavok.pla", FileMode::for_reading);
    std::string path = host_name(file_channel);
    FailureContext not_a_number(
        path, "it must hold one number, the next entry to show; start it anew at the first: " +
                  platform::start_position_command(path));
    Text line = read_line(file_channel);
    close_file(file_channel);
    double number = parse_number(trim_right(line));
    state.position = to_single(number);
  }
  if (state.position > state.entry_count) {
    state.position = 1;
    state.wrapped = 1;
  }
}

void save_position(RunState& state) {
  if (state.wrapped == 0) state.position = state.position + 1;
  open_file(file_channel, "TAVOK.PLA", FileMode::for_replacing);
  write_bytes(file_channel, format_number(state.position) + " \r\n");
  close_file(file_channel);
}
