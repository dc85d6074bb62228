#include "files/position_file.h"

#include "files/format_number.h"
#include "files/parse_number.h"
#include "files/text_file.h"
#include "platform/platform.h"

namespace {

// Reads the position file's number: the file on the host and its state as the open found it
// go to `read`. A number that does not read cleanly is a failure about the file, with the
// command that starts it anew.
Single read_position_file(ReadAhead& read, const Site& site = Site::current()) {
  open_file(file_channel, "tavok.pla", FileMode::for_reading, site);
  read.path = host_name(file_channel);
  read.state = state_when_opened(file_channel);
  FailureContext not_a_number(
      read.path, "it must hold one number, the next entry to show; start it anew at the first: " +
                     platform::start_position_command(read.path));
  Text line = read_line(file_channel);
  close_file(file_channel);
  double number = parse_number(trim_right(line));
  return to_single(number);
}

// True when the file read ahead is still the same file, unchanged, under its name: no other
// run has saved a position since. A host that cannot tell says false, and the file is read
// again.
bool unchanged_since(const ReadAhead& read) {
  if (!read.state) return false;
  platform::Result<platform::FileState> now = platform::state_at(read.path);
  return now.refusal == platform::Refusal::none && now.value == *read.state;
}

}  // namespace

std::optional<ReadAhead> expected_position() {
  try {
    ReadAhead read;
    read.position = read_position_file(read);
    return read;
  } catch (const Failure&) {
    try {
      close_file(file_channel);
    } catch (const Failure&) {
    }
    return std::nullopt;
  }
}

void read_position(RunState& state, const std::optional<ReadAhead>& read_ahead) {
  if (read_ahead && unchanged_since(*read_ahead)) {
    state.position = read_ahead->position;  // the same file, as it was read ahead
  } else {
    ReadAhead read;
    state.position = read_position_file(read);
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
