#ifndef TAVOK_FILES_ONE_LINER_LIST_H
#define TAVOK_FILES_ONE_LINER_LIST_H

#include <optional>

#include "platform/platform.h"
#include "shared/run_state.h"

/// Counts the entries of the list file up to its "End" line; leaves the last line read, as
/// read, in `entry_text`.
void count_entries(RunState& state);

/// Takes line `position` of the list file, trimmed, as the entry; a position below 1 reads
/// nothing.
void select_entry(RunState& state);

/// What counting kept for the choice of the entry: the entry at the position the run expects,
/// and the list's state when it was counted. The list itself stays open, held.
struct KeptEntry {
  Single position = 0;                            ///< The position it was kept for.
  bool kept = false;                              ///< That position's line was read.
  Text entry;                                     ///< The line, trimmed, as selected.
  std::optional<platform::FileState> list_state;  ///< The list as counting began.
};

/// Counts as count_entries does, keeping the entry that select_entry would take for
/// `expected` (none for no position), and holds the list open for select_kept_entry.
KeptEntry count_entries_keeping(RunState& state, std::optional<Single> expected);

/// Takes the entry as select_entry does, from the held list: the kept line where `position`
/// is the one it was kept for and the list is unchanged, else the held list read again from
/// its start. The list stays held.
void select_kept_entry(RunState& state, const KeptEntry& kept);

/// Closes the list that count_entries_keeping held, if it is still open.
void put_list_away();

/// Takes the credit line as the entry.
void use_credit_line(RunState& state);

/// The credit line that a wrapped rotation shows.
Text credit_line();

#endif
