#include "files/one_liner_list.h"

#include "files/text_file.h"
#include "platform/platform.h"

// The list is opened as "tavok.txt" to count and "tavok.TXT" to select, and the position
// file as "tavok.pla" and "TAVOK.PLA": boards have always named them both ways, and the
// case-blind lookup makes each pair one file on every host.

namespace {

// True when the line is the terminator: "End" once the blanks at both its ends are removed.
// Most lines are told apart by their first byte alone.
bool is_terminator(std::string_view line) {
  if (line.empty() || (line.front() != 'E' && line.front() != ' ')) return false;
  return trimmed(line) == "End";
}

}  // namespace

void count_entries(RunState& state) {
  open_file(file_channel, "tavok.txt", FileMode::for_reading);
  {
    FailureContext empty("", "the list is empty; it holds one entry a line, and End last");
    state.entry_text = read_line(file_channel);  // entry 1: neither counted nor compared
  }
  // A list whose second line is missing was most often written with LF line ends, which make
  // the whole file one line.
  std::string list = host_name(file_channel);
  FailureContext one_line(
      "", state.entry_text.find('\n') != Text::npos
              ? "its lines end in LF alone (LF line ends), so the list reads as one line; "
                "convert them to CR LF: " +
                    platform::mend_line_ends_command(list)
              : "the list holds one line only; entries follow it, one a line, and End last");
  state.entry_count = 0;
  state.end_seen = 0;
  // The lines are only compared, so they are looked at where they lie; the last one read is
  // kept in entry_text.
  Text spill;
  std::string_view line;
  while (true) {
    state.entry_count = state.entry_count + 1;
    line = read_line_view(file_channel, spill);
    if (is_terminator(line)) state.end_seen = 1;
    bool terminated = state.end_seen == 1;
    bool exhausted = end_of_file(file_channel);
    if (terminated || exhausted) break;
  }
  state.entry_text.assign(line);
  close_file(file_channel);
}

void select_entry(RunState& state) {
  open_file(file_channel, "tavok.TXT", FileMode::for_reading);
  // Counted in single precision like every number of a run: exact for every count a list of
  // 32,767-byte lines can reach, and the same rounding as the position it is compared with.
  // Only the last line read is kept: the ones before it are passed over where they lie.
  Single limit = state.position;
  Text spill;
  std::string_view line;
  bool read_any = false;
  for (Single counter = 1; counter <= limit; counter = counter + 1) {
    line = read_line_view(file_channel, spill);
    read_any = true;
  }
  if (read_any) state.entry_text.assign(trimmed(line));
  close_file(file_channel);
}

Text credit_line() { return "       |15Dravik Software: " TAVOK_MAKER_ADDRESS; }

void use_credit_line(RunState& state) { state.entry_text = credit_line(); }
