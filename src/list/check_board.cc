// tavok-list check: what would go wrong with the board, one finding a line, found by tavok's
// own rules where they apply.

#include <optional>
#include <string>
#include <string_view>

#include "display/box.h"
#include "files/one_liner_list.h"
#include "files/parse_number.h"
#include "files/position_file.h"
#include "list/backups.h"
#include "list/board_files.h"
#include "list/commands.h"
#include "list/display_name.h"
#include "list/list_encoding.h"
#include "list/list_file.h"
#include "list/list_findings.h"
#include "list/list_output.h"
#include "list/list_source.h"
#include "platform/platform.h"
#include "shared/palette.h"

namespace {

// True when the bytes begin with a pipe code that the board takes for a colour.
bool is_colour_code(std::string_view rest) {
  return rest.size() >= static_cast<std::size_t>(box::pipe_code_length) &&
         pipe_colour_code(rest[1], rest[2]) >= 0;
}

// The findings of a check, each said as it is found.
struct Findings {
  std::size_t count = 0;  ///< Findings said so far.
};

void find(Findings& findings, const std::string& file, std::size_t line, const std::string& text) {
  say(file + ":" + std::to_string(line) + ": " + text);
  ++findings.count;
}

// What the lines say of the list as a whole: where it ends, and the line ends tavok misreads.
struct LineEnds {
  std::size_t lines = 0;                  ///< Lines in the list.
  std::optional<std::size_t> terminator;  ///< The line that ends the list, as tavok finds it.
};

LineEnds check_line_ends(ListSource& source, Findings& findings) {
  LineEnds ends;
  bool lf_found = false;
  ListLine line;
  while (next_line(source, line)) {
    ends.lines = source.number;
    if (line.end == LineEnd::lf && !lf_found) {
      lf_found = true;
      find(findings, list_name, source.number,
           "LF line ends: tavok reads every line up to the next CR as one; make them CR LF: "
           "tavok-list fix");
    }
    if (line.end == LineEnd::cr_cr_lf) {
      find(findings, list_name, source.number,
           "CR CR LF line end: tavok reads an empty entry after this line; make it CR LF: "
           "tavok-list fix");
    }
    if (!ends.terminator && source.number > 1 && trimmed(line.bytes) == "End")
      ends.terminator = source.number;
  }
  return ends;
}

// What is wrong with one line of the list; `last_entry` is the number of the list's last entry.
void check_line(const std::string& line, std::size_t length, std::size_t number,
                std::size_t last_entry, Findings& findings) {
  if (length > max_line_length) {
    find(findings, list_name, number,
         "a line of " + std::to_string(length) + " bytes: tavok fails with 5 at a line over " +
             line_limit_text() + "; shorten it");
  }
  if (line.find('\0') != std::string::npos)
    find(findings, list_name, number, "a NUL byte: tavok drops it; remove it");
  if (line.find('\x1a') != std::string::npos && number <= last_entry + 1)
    find(findings, list_name, number, "a 0x1A byte: tavok reads nothing after it; remove it");
  if (std::string utf8 = utf8_finding(line); !utf8.empty()) find(findings, list_name, number, utf8);
  if (number > last_entry) return;  // the terminator and what follows it are never shown
  if (trimmed(line).empty()) {
    find(findings, list_name, number,
         "an empty entry: the board shows an empty box; write one or remove it");
  }
  long width = visible_width(std::string(trimmed(line)));
  if (width > box::text_width && length == line.size()) {  // a cut line is too long already
    find(findings, list_name, number,
         "the entry is " + std::to_string(width) + " columns wide: it is cut at " +
             std::to_string(box::text_width) + "; shorten it");
  }
  for (std::size_t at = line.find(box::pipe); at != std::string::npos;
       at = line.find(box::pipe, at + 1)) {
    if (!is_colour_code(std::string_view(line).substr(at))) {
      find(findings, list_name, number,
           "\"" + shown_as_utf8(line.substr(at, box::pipe_code_length)) +
               "\" is no colour code (|00 to |" + std::to_string(last_pipe_code) +
               "), yet it is counted as one and widens the box; write the colour, or no pipe");
      break;
    }
  }
}

// The lines after the End line (line `terminator`) that hold text tavok never shows.
void check_after_end(ListSource& source, std::size_t terminator, Findings& findings) {
  rewind_source(source);
  bool past_end_mark = false;
  ListLine line;
  while (next_line(source, line)) {
    if (source.number > terminator && unread_line(line.bytes, past_end_mark))
      find(findings, list_name, source.number, unread_finding(line.bytes, terminator));
  }
}

// What the list's first bytes say of how it was saved: the bytes of a mark to pass over, or
// none where its lines are not lines to tavok (UTF-16).
std::optional<std::size_t> check_encoding(int channel, Findings& findings) {
  std::string head = first_bytes(channel, 4);
  const ByteOrderMark* mark = mark_of(head);
  std::size_t skip = mark != nullptr ? mark->bytes.size() : 0;
  if (mark != nullptr && head.size() > skip && mark->utf16) {
    find(findings, list_name, 1,
         "saved as " + std::string(mark->name) +
             ": tavok reads it as CP437, a NUL byte in every other place and an LF at the start "
             "of each entry after the first; convert it: tavok-list fix");
    return std::nullopt;
  }
  if (mark != nullptr && head.size() > skip) {
    find(findings, list_name, 1,
         "saved as " + std::string(mark->name) + ": the board shows \"" +
             shown_as_utf8(std::string(mark->bytes)) +
             "\" before entry 1; convert the list: tavok-list fix");
  }
  if (unmarked_utf16_order(channel, skip).has_value()) {
    find(findings, list_name, 1,
         "saved as UTF-16 without a byte-order mark (a NUL byte beside each CR and LF): tavok "
         "reads it as CP437, a NUL byte in every other place; convert it: tavok-list fix "
         "--from-utf16");
    return std::nullopt;
  }
  return skip;  // a mark alone: an empty list, nothing to convert
}

// What is wrong with the list, line by line: read once for its line ends and its end, then
// once for each line's text.
void check_list(Findings& findings) {
  ListSource source = open_list_source(list_channel, list_name, SourceEncoding::as_it_stands, 0);
  std::optional<std::size_t> skip = check_encoding(list_channel, findings);
  if (skip) {
    source.mark_size = *skip;
    rewind_source(source);
    LineEnds ends = check_line_ends(source, findings);
    if (ends.lines == 0) {
      find(findings, list_name, 1,
           "the list is empty: tavok fails with 62; write its first entry: tavok-list add TEXT");
    } else {
      if (!ends.terminator) {
        find(findings, list_name, ends.lines,
             "no End line: this last line ends the list and is never shown; add End after it: "
             "tavok-list fix");
      }
      if (ends.terminator) check_after_end(source, *ends.terminator, findings);
      std::size_t last_entry = ends.terminator ? *ends.terminator - 1 : ends.lines - 1;
      rewind_source(source);
      ListLine line;
      while (next_line(source, line))
        check_line(line.bytes, source.length, source.number, last_entry, findings);
    }
  }
  close_file(list_channel);
}

// What is wrong with the position file, and what the next run does.
void check_position(Findings& findings) {
  if (!board_has(position_name)) {
    find(findings, position_name, 1,
         "missing: the next run fails with 53; make it at the first entry: tavok-list fix");
    return;
  }
  RunState state;
  try {
    count_entries(state);
  } catch (const Failure&) {
    return;  // the list's own findings say why
  }
  Single count = state.entry_count;
  try {
    read_position(state);
  } catch (const Failure& failure) {
    find(findings, position_name, 1,
         "not a number (" + std::string(failure_text(failure.number)) +
             "): the next run fails; start it anew: printf ' 1 \\r\\n' > " + position_name);
    return;
  }
  // Its first line, no longer than tavok read it just now.
  ListSource source =
      open_list_source(list_channel, position_name, SourceEncoding::as_it_stands, 0);
  ListLine line{"", LineEnd::none};
  bool has_line = next_line(source, line);
  close_file(list_channel);
  const std::string& first_line = line.bytes;
  if (state.wrapped == 0 && state.position < 1) {
    // A line without a digit reads as 0, as a number with nothing to read does.
    bool no_digit = first_line.find_first_of("0123456789") == std::string::npos;
    find(findings, position_name, 1,
         (no_digit ? "not a number (\"" + shown_as_utf8(std::string(trimmed(first_line))) +
                         "\" reads as 0)"
                   : std::string("a position below 1")) +
             ": the next run shows the End line itself, then the rotation starts again at the "
             "first entry; start it anew: printf ' 1 \\r\\n' > " +
             std::string(position_name));
  }
  double saved = !has_line ? 0 : parse_number(trim_right(first_line));
  if (state.wrapped == 1 && saved > count + 1) {
    find(findings, position_name, 1,
         "position " + std::to_string(static_cast<long>(saved)) + " is past the end of the " +
             std::to_string(static_cast<long>(count)) +
             " entries: the next run shows the credit line and starts again at the first");
  }
}

// Whether tavok could write the display file at `path` as the command line gives it.
void check_display(const std::string& path, Findings& findings) {
  for (const std::string& warning : name_of_display(path).warnings)
    find(findings, path, 1, warning);
}

}  // namespace

int check_board(const CommandLine& line) {
  Findings findings;
  if (!board_has(list_name)) {
    std::string backup = newest_backup();
    // Most often the wrong directory: a new board here would start a second rotation.
    find(findings, list_name, 1,
         board_has(position_name)
             ? "missing beside " + std::string(position_name) +
                   ": tavok fails with 53; put the list back" +
                   (backup.empty()
                        ? std::string()
                        : " (" + backup + " holds the list as it was before the last change)") +
                   ", or start a new one: tavok-list add TEXT"
             : "missing, and so is " + std::string(position_name) + ": " + board_path() +
                   " holds no board, and tavok run here fails with 53; name the board's "
                   "directory: tavok-list -C DIR check");
  } else {
    check_list(findings);
    check_position(findings);
  }
  if (!line.display.empty()) check_display(line.display, findings);
  return findings.count == 0 ? 0 : 1;
}
