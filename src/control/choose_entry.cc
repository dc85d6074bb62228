#include "control/choose_entry.h"

#include "files/one_liner_list.h"
#include "files/position_file.h"

void choose_entry(RunState& state) {
  // The position is read ahead only so that counting can keep its entry; what the position
  // file holds is judged, and any failure of it raised, where the position is read.
  KeptEntry kept = count_entries_keeping(state, expected_position());
  read_position(state);
  if (state.wrapped == 0) select_kept_entry(state, kept);
  put_list_away();
  if (state.wrapped == 1) use_credit_line(state);
}
