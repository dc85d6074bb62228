#include "display/fit_text.h"

#include "display/box.h"

void fit_text(RunState& state) {
  FailureContext entry("the entry to show",
                       "it holds so many pipe and caret codes that it cannot be fitted to the "
                       "box; shorten it in the list");
  Single length = static_cast<Single>(state.entry_text.size());
  Single invisible = 0;
  for (char byte : state.entry_text) {
    if (byte == box::caret) invisible = invisible + box::caret_code_length;
    if (byte == box::pipe) invisible = invisible + box::pipe_code_length;
  }
  Single width = length - invisible;
  Single blank_count = 0;
  if (width > box::text_width) {
    std::int16_t kept = to_int16(box::text_width + invisible);
    state.entry_text = left(state.entry_text, kept);
  } else {
    blank_count = box::text_width - width;
  }
  std::int16_t count = to_int16(blank_count);
  Text filling = blanks(count);
  state.entry_text = join(state.entry_text, filling);
}
