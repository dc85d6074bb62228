/*
 * Builds the whole display file as one byte string, then writes it through a single channel.
 * fit_text must have run first, because the entry goes between the borders at whatever length it
 * has.
 */
#include "display/display_file.h"

#include "display/box.h"
#include "files/text_file.h"
#include "platform/platform.h"

Text display_bytes(const RunState& state) {
  const Text frame = Text(1, box::pipe) + state.colour_code;
  Text bytes;
  // Codes inside the entry may change the colour, so the frame's code is put again before the
  // right border.
  for (std::string_view piece :
       {box::screen_code, box::line_end, std::string_view(frame), box::top_border, box::line_end,
        std::string_view(frame), box::left_border, std::string_view(state.entry_text),
        std::string_view(frame), box::right_border, box::line_end, std::string_view(frame),
        box::bottom_border, box::line_end}) {
    bytes.append(piece);
  }
  return bytes;
}

void write_display(const RunState& state) {
  const int channel = file_channel;
  FailureContext display("the command line",
                         "it names no display file after the colour digit; name one there, "
                         "such as tavok 8 " +
                             platform::example_display_path());
  open_file(channel, state.display_path, FileMode::for_refreshing);
  write_bytes(channel, display_bytes(state));
  close_file(channel);
}
