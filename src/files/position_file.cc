#include "files/position_file.h"

#include "files/format_number.h"
#include "files/parse_number.h"
#include "files/text_file.h"
#include "platform/platform.h"

std::optional<ReadAhead> expected_position() {
  try {
    open_file(file_channel, "tavok.pla", FileMode::for_reading);
    ReadAhead read;
    read.path = host_name(file_channel);
    read.state = state_when_opened(file_channel);
    Text line = read_line(file_channel);
    close_file(file_channel);
    double number = parse_number(trim_right(line));
    read.position = to_single(number);
    return read;
  } catch (const Failure&) {
    try {
      close_file(file_channel);
    } catch (const Failure&) {
    }
    return std::nullopt;
  }
}

namespace {

// True when the file read ahead is still the same file, unchanged, under its name: no other
// run has saved a position since. A host that cannot tell says false, and the file is read
// again.
bool unchanged_since(const ReadAhead& read) {
  if (!read.state) return false;
  platform::Result<platform::FileState> now = platform::state_at(read.path);
  return now.refusal == platform::Refusal::none && now.value == *read.state;
}

}  // namespace

void read_position(RunState& state, const std::optional<ReadAhead>& read_ahead) {
  if (read_ahead && unchanged_since(*read_ahead)) {
    state.position = read_ahead->position;  // the same file, as it was read ahead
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
