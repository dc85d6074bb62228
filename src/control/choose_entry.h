#ifndef TAVOK_CONTROL_CHOOSE_ENTRY_H
#define TAVOK_CONTROL_CHOOSE_ENTRY_H

#include "shared/run_state.h"

/// The middle of a run: counts the list, reads the position and its wrap, and takes the entry
/// at the position or the credit line. The list is read once where the position is the one
/// the position file held before counting and the list is unchanged, and never more than the
/// one file that was counted.
void choose_entry(RunState& state);

#endif
