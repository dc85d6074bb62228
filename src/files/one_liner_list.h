#ifndef TAVOK_FILES_ONE_LINER_LIST_H
#define TAVOK_FILES_ONE_LINER_LIST_H

#include "shared/run_state.h"

/// Counts the entries of the list file up to its "End" line; leaves the last line read, as
/// read, in `entry_text`.
void count_entries(RunState& state);

/// Takes line `position` of the list file, trimmed, as the entry; a position below 1 reads
/// nothing.
void select_entry(RunState& state);

/// Takes the credit line as the entry.
void use_credit_line(RunState& state);

/// The credit line that a wrapped rotation shows.
Text credit_line();

#endif
