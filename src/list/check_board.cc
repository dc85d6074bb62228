// tavok-list check: what would go wrong with the board, one finding a line, found by tavok's
// own rules where they apply.

#include <optional>
#include <string>
#include <vector>

#include "display/box.h"
#include "files/one_liner_list.h"
#include "files/parse_number.h"
#include "files/position_file.h"
#include "list/board_files.h"
#include "list/commands.h"
#include "list/display_name.h"
#include "list/list_encoding.h"
#include "list/list_file.h"
#include "list/list_findings.h"
#include "list/list_output.h"
#include "platform/platform.h"

namespace {

// True when `at` begins a pipe code that the board takes for a colour, |00 to |23.
bool is_colour_code(const std::string& bytes, std::size_t at) {
  if (at + 2 >= bytes.size()) return false;
  char tens = bytes[at + 1];
  char units = bytes[at + 2];
  if (tens < '0' || tens > '2' || units < '0' || units > '9') return false;
  return (tens - '0') * 10 + (units - '0') <= 23;
}

struct Finding {
  std::string file;
  std::size_t line;
  std::string text;
};

void report(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings)
    say(finding.file + ":" + std::to_string(finding.line) + ": " + finding.text);
}

// What is wrong with the list's bytes, line by line.
void check_list(const std::string& all_bytes, std::vector<Finding>& findings) {
  std::string_view bytes = all_bytes;
  const ByteOrderMark* mark = mark_of(bytes);
  if (mark != nullptr && bytes.size() == mark->bytes.size()) {
    bytes.remove_prefix(mark->bytes.size());  // a mark alone: an empty list, nothing to convert
  } else if (mark != nullptr) {
    if (mark->utf16) {
      findings.push_back({list_name, 1,
                          "saved as " + std::string(mark->name) +
                              ": tavok reads it as CP437, a NUL byte in every other place and "
                              "an LF at the start of each entry after the first; convert it: "
                              "tavok-list fix"});
      return;  // its lines are not lines to tavok
    }
    findings.push_back({list_name, 1,
                        "saved as " + std::string(mark->name) + ": the board shows \"" +
                            shown_as_utf8(std::string(mark->bytes)) +
                            "\" before entry 1; convert the list: tavok-list fix"});
    bytes.remove_prefix(mark->bytes.size());
  }
  if (unmarked_utf16_big_endian(bytes).has_value()) {
    findings.push_back({list_name, 1,
                        "saved as UTF-16 without a byte-order mark (a NUL byte beside each CR "
                        "and LF): tavok reads it as CP437, a NUL byte in every other place; "
                        "convert it: tavok-list fix --from-utf16"});
    return;  // its lines are not lines to tavok
  }
  std::vector<ListLine> lines = lines_of(std::string(bytes));
  if (lines.empty()) {
    findings.push_back({list_name, 1,
                        "the list is empty: tavok fails with 62; write its first entry: "
                        "tavok-list add TEXT"});
    return;
  }
  std::size_t lf_lines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].end == LineEnd::lf && lf_lines++ == 0) {
      findings.push_back({list_name, i + 1,
                          "LF line ends: tavok reads every line up to the next CR as one; "
                          "make them CR LF: tavok-list fix"});
    }
    if (lines[i].end == LineEnd::cr_cr_lf) {
      findings.push_back({list_name, i + 1,
                          "CR CR LF line end: tavok reads an empty entry after this line; "
                          "make it CR LF: tavok-list fix"});
    }
  }
  std::optional<std::size_t> end = terminator_of(lines);
  std::size_t last_entry = end ? *end - 1 : lines.size() - 1;
  if (!end) {
    findings.push_back({list_name, lines.size(),
                        "no End line: this last line ends the list and is never shown; "
                        "add End after it: tavok-list fix"});
  }
  if (end) {
    for (const UnreadLine& unread : lines_after_end(lines, *end))
      findings.push_back({list_name, unread.number, unread.text});
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i].bytes;
    std::size_t number = i + 1;
    if (line.size() > 32766) {
      findings.push_back({list_name, number,
                          "a line of " + std::to_string(line.size()) +
                              " bytes: tavok fails with 5 at a line over 32,766; shorten it"});
    }
    if (line.find('\0') != std::string::npos) {
      findings.push_back({list_name, number, "a NUL byte: tavok drops it; remove it"});
    }
    if (line.find('\x1a') != std::string::npos && number <= last_entry + 1) {
      findings.push_back(
          {list_name, number, "a 0x1A byte: tavok reads nothing after it; remove it"});
    }
    if (std::string utf8 = utf8_finding(line); !utf8.empty())
      findings.push_back({list_name, number, utf8});
    if (number > last_entry) continue;  // the terminator and what follows it are never shown
    if (trimmed(line).empty()) {
      findings.push_back({list_name, number,
                          "an empty entry: the board shows an empty box; write one or remove it"});
    }
    long width = visible_width(std::string(trimmed(line)));
    if (width > box::text_width) {
      findings.push_back({list_name, number,
                          "the entry is " + std::to_string(width) + " columns wide: it is cut at " +
                              std::to_string(box::text_width) + "; shorten it"});
    }
    for (std::size_t at = line.find(box::pipe); at != std::string::npos;
         at = line.find(box::pipe, at + 1)) {
      if (!is_colour_code(line, at)) {
        findings.push_back({list_name, number,
                            "\"" + shown_as_utf8(line.substr(at, 3)) +
                                "\" is no colour code (|00 to |23), yet it is counted as one and "
                                "widens the box; write the colour, or no pipe"});
        break;
      }
    }
  }
}

// What is wrong with the position file, and what the next run does.
void check_position(std::vector<Finding>& findings) {
  if (!board_has(position_name)) {
    findings.push_back({position_name, 1,
                        "missing: the next run fails with 53; make it at the first entry: "
                        "tavok-list fix"});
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
    findings.push_back({position_name, 1,
                        "not a number (" + std::string(failure_text(failure.number)) +
                            "): the next run fails; start it anew: printf ' 1 \\r\\n' > " +
                            position_name});
    return;
  }
  std::vector<ListLine> position_lines = lines_of(bytes_of(position_name));
  std::string first_line = position_lines.empty() ? "" : position_lines[0].bytes;
  if (state.wrapped == 0 && state.position < 1) {
    // A line without a digit reads as 0, as a number with nothing to read does.
    bool no_digit = first_line.find_first_of("0123456789") == std::string::npos;
    findings.push_back(
        {position_name, 1,
         (no_digit ? "not a number (\"" + shown_as_utf8(std::string(trimmed(first_line))) +
                         "\" reads as 0)"
                   : std::string("a position below 1")) +
             ": the next run shows the End line itself, then the rotation starts again at the "
             "first entry; start it anew: printf ' 1 \\r\\n' > " +
             std::string(position_name)});
  }
  double saved = position_lines.empty() ? 0 : parse_number(trim_right(first_line));
  if (state.wrapped == 1 && saved > count + 1) {
    findings.push_back({position_name, 1,
                        "position " + std::to_string(static_cast<long>(saved)) +
                            " is past the end of the " + std::to_string(static_cast<long>(count)) +
                            " entries: the next run shows the credit line and starts again at "
                            "the first"});
  }
}

// Whether tavok could write the display file at `path` as the command line gives it.
void check_display(const std::string& path, std::vector<Finding>& findings) {
  for (const std::string& warning : name_of_display(path).warnings)
    findings.push_back({path, 1, warning});
}

// The current directory as the host names it, for messages.
std::string here() {
  char drive = platform::current_drive();
  return platform::host_path(drive, platform::current_directory(drive).value);
}

}  // namespace

int check_board(const CommandLine& line) {
  std::vector<Finding> findings;
  if (!board_has(list_name)) {
    // Most often the wrong directory: a new board here would start a second rotation.
    findings.push_back(
        {list_name, 1,
         board_has(position_name)
             ? "missing beside " + std::string(position_name) +
                   ": tavok fails with 53; put the list back" +
                   (board_has(backup_name) ? " (" + std::string(backup_name) +
                                                 " holds the list as it was before the last "
                                                 "change)"
                                           : std::string()) +
                   ", or start a new one: tavok-list add TEXT"
             : "missing, and so is " + std::string(position_name) + ": " + here() +
                   " holds no board, and tavok run here fails with 53; name the board's "
                   "directory: tavok-list -C DIR check"});
  } else {
    check_list(bytes_of(list_name), findings);
    check_position(findings);
  }
  if (!line.display.empty()) check_display(line.display, findings);
  report(findings);
  return findings.empty() ? 0 : 1;
}
