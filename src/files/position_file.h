#ifndef TAVOK_FILES_POSITION_FILE_H
#define TAVOK_FILES_POSITION_FILE_H

#include <optional>
#include <string>

#include "platform/platform.h"
#include "shared/run_state.h"

/// The position file as it was read ahead of the list.
struct ReadAhead {
  Single position = 0;                       ///< The number it held.
  std::string path;                          ///< The file on the host.
  std::optional<platform::FileState> state;  ///< The file's state as its open found it; none
                                             ///< where the open did not say (it is then read
                                             ///< again).
};

/// The position that the position file holds now, read without judging it: none where the
/// file cannot be read or its number does not read cleanly (read_position, at its place in the
/// run, says why).
std::optional<ReadAhead> expected_position();

/// Reads the position from the position file, or takes the one read ahead where the file is
/// unchanged since; past the last entry it becomes 1 and the run is marked as wrapped.
void read_position(RunState& state, const std::optional<ReadAhead>& read_ahead = std::nullopt);

/// Advances the position (unless wrapped) and stores it as the position file's number line.
void save_position(RunState& state);

#endif
