#ifndef TAVOK_DISPLAY_FIT_TEXT_H
#define TAVOK_DISPLAY_FIT_TEXT_H

#include "shared/run_state.h"

/// The bytes of a text that its codes take from view: 2 for every caret, 3 for every pipe,
/// wherever they stand.
long invisible_bytes(std::string_view text);

/// Cuts or fills `entry_text` with blanks to the box's 74 visible columns, counting caret and
/// pipe codes as taking no column.
void fit_text(RunState& state);

#endif
