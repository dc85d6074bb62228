#ifndef TAVOK_DISPLAY_DISPLAY_FILE_H
#define TAVOK_DISPLAY_DISPLAY_FILE_H

#include "shared/run_state.h"

/// The bytes of the display file: the screen code and the box around the fitted entry.
Text display_bytes(const RunState& state);

/// Writes the display file: the screen code and the box around the fitted entry.
void write_display(const RunState& state);

#endif
