// tavok-list remove and seek: one entry taken out of the list, and the rotation set to go on
// at an entry, each written as tavok itself would leave the files.

#include <optional>
#include <string>

#include "files/format_number.h"
#include "files/one_liner_list.h"
#include "files/parse_number.h"
#include "files/position_file.h"
#include "files/text_file.h"
#include "list/board_files.h"
#include "list/commands.h"
#include "list/editable_list.h"
#include "list/list_file.h"
#include "list/list_output.h"

namespace {

// The entry number a command was given, 1 to `entries`, or nothing after saying why not.
std::optional<std::size_t> entry_number(const std::string& word, std::size_t entries,
                                        const std::string& command) {
  std::size_t number = 0;
  bool digits = !word.empty() && word.size() < 10 &&
                word.find_first_not_of("0123456789") == std::string::npos;
  if (digits) number = std::stoul(word);
  if (!digits || number < 1 || number > entries) {
    complain(command + " takes an entry's number, 1 to " + std::to_string(entries) +
             " (tavok-list show numbers them); not \"" + word + "\"; nothing was changed");
    return std::nullopt;
  }
  return number;
}

// Writes the position file as a run that showed the entry before `next` leaves it, so that
// the next run shows entry `next`.
void set_next_entry(Single next) {
  RunState state;
  state.position = next - 1;
  save_position(state);
}

// True when the position file's number line for the entry reads back as that entry.
bool position_holds(std::size_t number) {
  Single position = static_cast<Single>(number);
  return static_cast<double>(position) == static_cast<double>(number) &&
         parse_number(format_number(position)) == static_cast<double>(number);
}

// The entry the next run shows, where the position file names one.
std::optional<std::size_t> next_entry() {
  if (!board_has(position_name)) return std::nullopt;
  RunState state;
  try {
    count_entries(state);
    read_position(state);
  } catch (const Failure&) {
    close_every_file();   // the file it failed on, left open by the throw
    return std::nullopt;  // check says why; the position is left as it stands
  }
  // Below 1 the next run shows the End line itself; past the end, read_position has made it 1.
  if (state.position < 1) return std::nullopt;
  auto whole = static_cast<std::size_t>(state.position);
  if (static_cast<Single>(whole) != state.position) return std::nullopt;
  return whole;
}

}  // namespace

int remove_entry(const CommandLine& line) {
  std::optional<EditableList> list = list_to_change();
  if (!list) return 1;
  std::optional<std::size_t> number = entry_number(line.words[0], list->entries, "remove");
  if (!number) return 1;
  if (list->entries == 1) {
    complain(
        "entry 1 is the list's only entry, and tavok fails on a list without one; add "
        "the new one first (tavok-list add TEXT), then remove this one; nothing was "
        "changed");
    return 1;
  }
  std::optional<std::size_t> next = next_entry();
  std::size_t start = start_of_line(*list, *number);
  std::size_t end = start_of_line(*list, *number + 1);
  std::string new_bytes = list->bytes.substr(0, start) + list->bytes.substr(end);
  std::string text(trimmed(list->lines[*number - 1].bytes));
  change_list(new_bytes);
  say("removed entry " + std::to_string(*number) + ": " + shown_as_utf8(text));
  // The rotation goes on at the entry it would have shown, now one place nearer the start.
  if (next && *next > *number) {
    set_next_entry(static_cast<Single>(*next - 1));
    say(std::string(position_name) + ": the next run shows entry " + std::to_string(*next - 1) +
        ", the one it was to show");
  }
  return 0;
}

int seek_entry(const CommandLine& line) {
  std::optional<EditableList> list = list_to_change();
  if (!list) return 1;
  std::optional<std::size_t> number = entry_number(line.words[0], list->entries, "seek");
  if (!number) return 1;
  if (!position_holds(*number)) {
    complain("the position file cannot hold " + std::to_string(*number) +
             " exactly as tavok writes it; nothing was changed");
    return 1;
  }
  set_next_entry(static_cast<Single>(*number));
  say("the next run shows entry " + std::to_string(*number) + ": " +
      shown_as_utf8(std::string(trimmed(list->lines[*number - 1].bytes))));
  return 0;
}
