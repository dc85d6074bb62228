#include "control/choose_entry.h"

#include "files/one_liner_list.h"
#include "files/position_file.h"

void choose_entry(RunState& state) {
  // The position is read ahead so that counting can keep its entry. A position file that
  // reads cleanly, and that no other run has saved anew while the list was counted, is read
  // once; any other is read again where the position is read, and its failure raised there,
  // after the list's.
  std::optional<ReadAhead> read_ahead = expected_position();
  KeptEntry kept = count_entries_keeping(
      state, read_ahead ? std::optional<Single>(read_ahead->position) : std::nullopt);
  read_position(state, read_ahead);
  if (state.wrapped == 0) select_kept_entry(state, kept);
  put_list_away();
  if (state.wrapped == 1) use_credit_line(state);
}
