#ifndef TAVOK_FILES_CHANNELS_H
#define TAVOK_FILES_CHANNELS_H

// The table of open files (channels.cc), shared by the operations on them: opening, writing
// and closing (text_file.cc), and reading (line_reading.cc).

#include <array>
#include <memory>

#include "files/text_file.h"
#include "shared/failure.h"

/// The open files, by channel (0 is never used).
extern std::array<std::unique_ptr<TextFile>, 256> file_channels;

/// True for a number that names a channel (1 to 255).
inline bool is_channel(int channel) {
  return channel >= 1 && channel < static_cast<int>(file_channels.size());
}

/// The file open on `channel`; none where the channel is out of range or free.
inline TextFile* file_on(int channel) {
  return is_channel(channel) ? file_channels[static_cast<std::size_t>(channel)].get() : nullptr;
}

/// The file open on `channel`; failure 52 where the channel is out of range or free.
inline TextFile& open_channel(int channel, const Site& site) {
  TextFile* file = file_on(channel);
  if (file == nullptr) raise_failure(failure::bad_file_name_or_number, site);
  return *file;
}

/// Closes the file set aside by hold_file, if any.
void drop_held_file();

#endif
