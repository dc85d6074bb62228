#ifndef TAVOK_DISPLAY_FIT_TEXT_H
#define TAVOK_DISPLAY_FIT_TEXT_H

#include "shared/run_state.h"

/// Cuts or fills `entry_text` with blanks to the box's 74 visible columns, counting caret and
/// pipe codes as taking no column.
void fit_text(RunState& state);

#endif
