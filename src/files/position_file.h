#ifndef TAVOK_FILES_POSITION_FILE_H
#define TAVOK_FILES_POSITION_FILE_H

#include <optional>

#include "shared/run_state.h"

/// The position that the position file holds now, read without judging it: none where the
/// file cannot be read or its number does not read cleanly (read_position, at its place in the
/// run, says why).
std::optional<Single> expected_position();

/// Reads the position from the position file, or takes the one expected_position read ahead;
/// past the last entry it becomes 1 and the run is marked as wrapped.
void read_position(RunState& state, std::optional<Single> read_ahead = std::nullopt);

/// Advances the position (unless wrapped) and stores it as the position file's number line.
void save_position(RunState& state);

#endif
