/*
 * Brings the entry to the box's visible width by counting the bytes its codes hide, then cutting
 * or padding the text in the state.
 */
#include "display/fit_text.h"

#include "display/box.h"

long invisible_bytes(std::string_view text) {
  long invisible = 0;
  for (char byte : text) {
    if (byte == box::caret) invisible += box::caret_code_length;
    if (byte == box::pipe) invisible += box::pipe_code_length;
  }
  return invisible;
}

void fit_text(RunState& state) {
  FailureContext entry("the entry to show",
                       "it holds so many pipe and caret codes that it cannot be fitted to the "
                       "box; shorten it in the list");
  Single length = static_cast<Single>(state.entry_text.size());
  // A whole number below 2^24 (a text holds at most 32,767 bytes), so exact in single precision.
  Single invisible = static_cast<Single>(invisible_bytes(state.entry_text));
  Single width = length - invisible;
  Single blank_count = 0;
  if (width > box::text_width) {
    // Hidden bytes are kept on top of the 74 columns: 80 bytes with one caret have width 78, so 76
    // bytes stay.
    std::int16_t kept = to_int16(box::text_width + invisible);
    state.entry_text = left(state.entry_text, kept);
  } else {
    // For 10 bytes with one pipe the width is 7, so 67 blanks follow and 77 bytes result.
    blank_count = box::text_width - width;
  }
  std::int16_t count = to_int16(blank_count);
  Text filling = blanks(count);
  state.entry_text = join(state.entry_text, filling);
}
