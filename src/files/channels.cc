// The table of open files: which file each channel holds, the file set aside meanwhile, and
// what a caller may ask of an open file without reading or writing it.
#include "files/channels.h"

std::array<std::unique_ptr<TextFile>, 256> file_channels;

namespace {

// A file set aside, still open, while the channels take another (the list while the position
// file is read).
std::unique_ptr<TextFile> held;

}  // namespace

void drop_held_file() {
  if (!held) return;
  if (held->owns_handle) platform::close_handle(held->handle);  // only ever a file read
  held.reset();
}

std::optional<platform::FileState> state_of_file(int channel) {
  TextFile* file = file_on(channel);
  if (file == nullptr) return {};
  platform::Result<platform::FileState> state = platform::state_of(file->handle);
  if (state.refusal != platform::Refusal::none) return {};
  return state.value;
}

std::optional<platform::FileState> state_when_opened(int channel) {
  TextFile* file = file_on(channel);
  if (file == nullptr) return {};
  return file->opened_state;
}

void hold_file(int channel, const Site& site) {
  TextFile* file = file_on(channel);
  if (file == nullptr) return;
  if (file->character_device) {
    close_file(channel, site);  // a device gives new bytes each time: it is opened anew
    return;
  }
  drop_held_file();
  held = std::move(file_channels[static_cast<std::size_t>(channel)]);
}

bool take_up_held_file(int channel) {
  if (!held || !is_channel(channel) || file_on(channel) != nullptr) return false;
  file_channels[static_cast<std::size_t>(channel)] = std::move(held);
  return true;
}

std::string host_name(int channel) {
  TextFile* file = file_on(channel);
  return file == nullptr ? "" : file->host_path;
}
