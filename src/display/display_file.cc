#include "display/display_file.h"

#include "display/box.h"
#include "files/text_file.h"

void write_display(const RunState& state) {
  const int channel = file_channel;
  const Text frame = Text(1, box::pipe) + state.colour_code;
  FailureContext display("the display file",
                         "the command line names it after the colour digit, such as "
                         "tavok 8 /bbs/misc/oneliner.ans");
  open_file(channel, state.display_path, FileMode::for_refreshing);
  write_bytes(channel, box::screen_code);
  write_bytes(channel, box::line_end);
  write_bytes(channel, frame);
  write_bytes(channel, box::top_border);
  write_bytes(channel, box::line_end);
  write_bytes(channel, frame);
  write_bytes(channel, box::left_border);
  write_bytes(channel, state.entry_text);
  write_bytes(channel, frame);
  write_bytes(channel, box::right_border);
  write_bytes(channel, box::line_end);
  write_bytes(channel, frame);
  write_bytes(channel, box::bottom_border);
  write_bytes(channel, box::line_end);
  close_file(channel);
}
