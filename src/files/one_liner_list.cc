#include "files/one_liner_list.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "files/text_file.h"
#include "platform/platform.h"

// The list is opened as "tavok.txt" to count and "tavok.TXT" to select, and the position
// file as "tavok.pla" and "TAVOK.PLA": boards have always named them both ways, and the
// case-blind lookup makes each pair one file on every host.

namespace {

// True for the first bytes that a terminator line may start with; no other line can be one.
bool may_be_terminator(char first) { return first == 'E' || first == ' '; }

// True when the line is the terminator: "End" once the blanks at both its ends are removed.
// Most lines are told apart by their first byte alone.
bool is_terminator(std::string_view line) {
  if (line.empty() || !may_be_terminator(line.front())) return false;
  return trimmed(line) == "End";
}

// The count a single-precision counter reaches by steps of one before a step no longer adds
// one to it: lines are counted many at a time only below it, so that the count comes out as
// counting them one by one gives it.
constexpr Single exact_count_limit =
    static_cast<Single>(std::uint64_t{1} << std::numeric_limits<Single>::digits);

// The number of lines that selecting reads for a position: none below 1, else its whole
// part; nothing where the position is so large that a count in single precision stops
// growing before it (selecting then reads to the end of the list).
std::optional<std::uint64_t> lines_selected(Single position) {
  if (!(position >= 1)) return 0;
  if (position >= exact_count_limit) return std::nullopt;
  return static_cast<std::uint64_t>(position);
}

// Counts the list open on the channel; keeps line `wanted` (0 for none), trimmed, in `kept`.
void count_open_list(RunState& state, std::uint64_t wanted, KeptEntry& kept) {
  {
    FailureContext empty("", "the list is empty; it holds one entry a line, and End last");
    state.entry_text = read_line(file_channel);  // entry 1: neither counted nor compared
  }
  if (wanted == 1) {
    kept.entry.assign(trimmed(state.entry_text));
    kept.kept = true;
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
  std::uint64_t line_number = 1;
  while (true) {
    // Lines that can be neither the one kept, nor the terminator, nor the last are passed over
    // many at a time; each counts as the loop below would count it.
    std::uint64_t room = wanted > line_number ? wanted - line_number - 1 : UINT64_MAX;
    if (state.entry_count < exact_count_limit) {
      room = std::min(room, static_cast<std::uint64_t>(exact_count_limit - state.entry_count));
      if (std::uint64_t passed = pass_plain_lines(file_channel, room, may_be_terminator, line)) {
        state.entry_count = state.entry_count + static_cast<Single>(passed);
        line_number += passed;
      }
    }
    state.entry_count = state.entry_count + 1;
    line = read_line_view(file_channel, spill);
    if (++line_number == wanted) {
      kept.entry.assign(trimmed(line));
      kept.kept = true;
    }
    if (is_terminator(line)) state.end_seen = 1;
    bool terminated = state.end_seen == 1;
    bool exhausted = end_of_file(file_channel);
    if (terminated || exhausted) break;
  }
  state.entry_text.assign(line);
}

// False for every line: selecting reads each line up to the position's, the terminator too.
bool never_stops(char) { return false; }

// Takes line `position` of the list open on the channel, read from where it stands.
void select_from_open_list(RunState& state) {
  // Lines are counted in single precision, like every number of a run: a position that the
  // count cannot reach reads on until the list runs out. Only the last line read is kept: the
  // ones before it are passed over where they lie, many at a time where they can be.
  std::optional<std::uint64_t> wanted = lines_selected(state.position);
  std::uint64_t left = wanted.value_or(UINT64_MAX);
  if (left == 0) return;
  Text spill;
  std::string_view line;
  while (left > 0) {
    if (left > 1) left -= pass_plain_lines(file_channel, left - 1, never_stops, line);
    line = read_line_view(file_channel, spill);
    --left;
  }
  state.entry_text.assign(trimmed(line));
}

}  // namespace

void count_entries(RunState& state) {
  open_file(file_channel, "tavok.txt", FileMode::for_reading);
  KeptEntry none;
  count_open_list(state, 0, none);
  close_file(file_channel);
}

void select_entry(RunState& state) {
  open_file(file_channel, "tavok.TXT", FileMode::for_reading);
  select_from_open_list(state);
  close_file(file_channel);
}

KeptEntry count_entries_keeping(RunState& state, std::optional<Single> expected) {
  open_file(file_channel, "tavok.txt", FileMode::for_reading);
  KeptEntry kept;
  // Taken before the first byte is read, so that a change while it is counted shows too.
  kept.list_state = state_when_opened(file_channel);
  if (!kept.list_state) kept.list_state = state_of_file(file_channel);
  std::optional<std::uint64_t> wanted = expected ? lines_selected(*expected) : std::nullopt;
  if (expected) kept.position = *expected;
  count_open_list(state, wanted.value_or(0), kept);
  hold_file(file_channel);
  return kept;
}

void select_kept_entry(RunState& state, const KeptEntry& kept) {
  if (!take_up_held_file(file_channel)) {
    select_entry(state);  // a device, not held: it is opened again
    return;
  }
  if (lines_selected(state.position) == 0) {
    close_file(file_channel);  // a position below 1 reads no line
    return;
  }
  if (kept.kept && state.position == kept.position && kept.list_state &&
      state_of_file(file_channel) == kept.list_state) {
    state.entry_text = kept.entry;
  } else {
    // Another position, or the list changed under its name's file: the same file is read
    // again from its start, as if it had been opened anew.
    rewind_file(file_channel);
    select_from_open_list(state);
  }
  close_file(file_channel);
}

void put_list_away() {
  if (take_up_held_file(file_channel)) close_file(file_channel);
}

Text credit_line() { return "       |15Dravik Software: " TAVOK_MAKER_ADDRESS; }

void use_credit_line(RunState& state) { state.entry_text = credit_line(); }
