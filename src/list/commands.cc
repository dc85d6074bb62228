#include "list/commands.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "control/arguments.h"
#include "display/box.h"
#include "display/display_file.h"
#include "display/fit_text.h"
#include "files/host_names.h"
#include "files/name_rules.h"
#include "files/one_liner_list.h"
#include "files/parse_number.h"
#include "files/position_file.h"
#include "files/text_file.h"
#include "list/display_name.h"
#include "list/list_encoding.h"
#include "list/list_file.h"
#include "list/list_output.h"
#include "platform/platform.h"

namespace {

constexpr const char* list_name = "tavok.txt";
constexpr const char* position_name = "tavok.pla";
constexpr const char* backup_name = "tavok.bak";
constexpr const char* welcome = "Welcome to the board!";
constexpr std::string_view first_position = " 1 \r\n";

// True when the board holds the file, found as tavok finds it.
bool board_has(const char* name) {
  try {
    open_file(file_channel, name, FileMode::for_reading);
  } catch (const Failure& failure) {
    if (failure.number == failure::file_not_found) return false;
    throw;
  }
  close_file(file_channel);
  return true;
}

// The file's bytes as they stand.
std::string bytes_of(const char* name) {
  open_file(file_channel, name, FileMode::for_reading);
  std::string bytes = read_remaining_bytes(file_channel);
  close_file(file_channel);
  return bytes;
}

// Puts the bytes in the file's place in one step, as tavok replaces its position file.
void replace(const char* name, std::string_view bytes) {
  open_file(file_channel, name, FileMode::for_replacing);
  write_bytes(file_channel, bytes);
  close_file(file_channel);
}

// The words as one entry in CP437, or nothing after saying why not.
std::optional<std::string> entry_of(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  std::size_t unstorable = 0;
  std::string entry = platform::to_cp437(text, unstorable);
  if (unstorable != 0) {
    complain("character " + std::to_string(unstorable) + " of the entry (\"" +
             character_at(text, unstorable) +
             "\") has no CP437 form the board could show; leave it out");
    return std::nullopt;
  }
  for (char byte : entry) {
    if (byte == '\r' || byte == '\n' || byte == '\0' || byte == '\x1a') {
      complain("an entry is one line: it may hold no CR, LF, NUL or 0x1A byte");
      return std::nullopt;
    }
  }
  return entry;
}

// Says what the board shows of an entry that is wider than the box.
void tell_if_cut(const std::string& entry) {
  long width = visible_width(entry);
  if (width <= box::text_width) return;
  RunState state;
  state.entry_text = entry;
  fit_text(state);
  say("the entry is " + std::to_string(width) + " columns wide and will be cut at " +
      std::to_string(box::text_width) + "; the box shows: " + shown_as_utf8(state.entry_text));
}

// The entries and the next run's choice, read by tavok's own rules.
struct Rotation {
  RunState state;                    ///< After counting and reading the position.
  std::vector<std::string> entries;  ///< Entry 1 to entry_count, trimmed as shown.
};

Rotation rotation_of_board() {
  Rotation rotation;
  count_entries(rotation.state);
  read_position(rotation.state);
  open_file(file_channel, list_name, FileMode::for_reading);
  Text line;
  for (Single number = 1; number <= rotation.state.entry_count; number = number + 1) {
    read_line(file_channel, line);
    rotation.entries.emplace_back(trimmed(line));
  }
  close_file(file_channel);
  return rotation;
}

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
  if (const ByteOrderMark* mark = mark_of(bytes)) {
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
  std::vector<ListLine> lines = lines_of(std::string(bytes));
  if (lines.empty()) {
    findings.push_back(
        {list_name, 1, "the list is empty: tavok fails with 62; add entries and End"});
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
    if (line.find('\x1a') != std::string::npos) {
      findings.push_back(
          {list_name, number, "a 0x1A byte: tavok reads nothing after it; remove it"});
    }
    LineReading reading = reading_of_line(line);
    if (reading.reading == Utf8Reading::convertible) {
      findings.push_back({list_name, number,
                          "UTF-8 text: the board shows \"" + shown_as_utf8(line) + "\" where \"" +
                              line +
                              "\" was meant; convert the list: "
                              "tavok-list fix --from-utf8"});
    }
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

int init_board(const CommandLine& line) {
  for (const char* name : {list_name, position_name}) {
    if (board_has(name)) {
      complain(std::string(name) + " is here already; a board is never made over another");
      return 1;
    }
  }
  std::optional<std::string> entry =
      line.words.empty() ? std::optional<std::string>(welcome) : entry_of(line.words);
  if (!entry) return 1;
  replace(list_name, *entry + "\r\nEnd\r\n");
  replace(position_name, first_position);
  say("made a board of one entry: " + shown_as_utf8(*entry));
  tell_if_cut(*entry);
  return 0;
}

int add_entry(const CommandLine& line) {
  std::optional<std::string> entry = entry_of(line.words);
  if (!entry) return 1;
  std::string bytes = bytes_of(list_name);
  if (const ByteOrderMark* mark = mark_of(bytes)) {
    complain(std::string(list_name) + " is saved as " + std::string(mark->name) +
             "; convert it first: tavok-list fix");
    return 1;
  }
  std::vector<ListLine> lines = lines_of(bytes);
  for (const ListLine& existing : lines) {
    if (existing.end == LineEnd::lf || existing.end == LineEnd::cr_cr_lf) {
      complain(std::string(list_name) +
               " has line ends tavok does not read as such; mend "
               "them first: tavok-list fix");
      return 1;
    }
  }
  std::optional<std::size_t> end = terminator_of(lines);
  std::size_t at = end ? *end - 1 : lines.size();
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), {*entry, LineEnd::cr_lf});
  if (!end) lines.push_back({"End", LineEnd::cr_lf});
  replace(list_name, joined_with_cr_lf(lines));
  say("added entry " + std::to_string(at + 1) + ": " + shown_as_utf8(*entry) +
      (end ? "" : " (and an End line after it)"));
  tell_if_cut(*entry);
  return 0;
}

int show_entries(const CommandLine&) {
  Rotation rotation = rotation_of_board();
  const RunState& state = rotation.state;
  for (std::size_t i = 0; i < rotation.entries.size(); ++i) {
    const std::string& entry = rotation.entries[i];
    bool next = state.wrapped == 0 && static_cast<Single>(i + 1) == state.position;
    long width = visible_width(entry);
    std::string flag = width > box::text_width ? ", cut at " + std::to_string(box::text_width) : "";
    char number[32];
    std::snprintf(number, sizeof number, "%c%4zu  ", next ? '>' : ' ', i + 1);
    say(number + shown_as_utf8(entry) + "  (" + std::to_string(width) +
        (width == 1 ? " column" : " columns") + flag + ")");
  }
  say(std::string(state.wrapped == 1 ? ">" : " ") +
      "      credit line: " + shown_as_utf8(credit_line()));
  return 0;
}

int check_board(const CommandLine& line) {
  std::vector<Finding> findings;
  if (!board_has(list_name)) {
    // Most often the wrong directory: a new board here would start a second rotation.
    findings.push_back(
        {list_name, 1,
         board_has(position_name)
             ? "missing beside " + std::string(position_name) +
                   ": tavok fails with 53; put the list back (tavok.bak holds the list as it "
                   "was before the last fix)"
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

namespace {

// The list's text as fix reads it, decoded where the editor's mark or the command says how it
// was saved, and whether it is then known to be UTF-8 throughout.
struct ListText {
  std::string text;         ///< The text, without any byte-order mark.
  bool known_utf8 = false;  ///< Declared UTF-8: every line is converted, look-alikes too.
  std::string change;       ///< What reading it changed, or empty.
  bool readable = true;     ///< False for a list that is not in the encoding it claims.
};

ListText text_of_list(const std::string& bytes, bool from_utf16) {
  const ByteOrderMark* mark = mark_of(bytes);
  if (from_utf16 || (mark != nullptr && mark->utf16)) {
    bool big_endian = mark != nullptr && mark->utf16 && mark->big_endian;
    std::string_view units = bytes;
    if (mark != nullptr && mark->utf16) units.remove_prefix(mark->bytes.size());
    std::optional<std::string> text = utf16_as_utf8(units, big_endian);
    if (!text) return {"", false, "", false};
    return {*text, true,
            std::string("converted from UTF-16 ") + (big_endian ? "big" : "little") + "-endian",
            true};
  }
  if (mark != nullptr) {
    return {bytes.substr(mark->bytes.size()), true, "the UTF-8 byte-order mark removed", true};
  }
  return {bytes, false, "", true};
}

}  // namespace

int fix_board(const CommandLine& line) {
  std::string old_bytes = bytes_of(list_name);
  ListText list = text_of_list(old_bytes, line.from_utf16);
  if (!list.readable) {
    complain(std::string(list_name) +
             " is not UTF-16: it holds an odd number of bytes or half a surrogate pair; nothing "
             "was changed");
    return 1;
  }
  std::vector<ListLine> lines = lines_of(list.text);
  std::vector<std::string> changes;
  std::vector<std::string> kept;
  if (!list.change.empty()) changes.push_back(list.change);
  std::size_t mended = 0;
  for (const ListLine& each : lines)
    mended += each.end != LineEnd::cr_lf && each.end != LineEnd::none ? 1 : 0;
  if (mended > 0) changes.push_back(std::to_string(mended) + " line ends made CR LF");
  if (!lines.empty() && lines.back().end == LineEnd::none)
    changes.push_back("a CR LF after the last line");
  if (line.from_utf8 || list.known_utf8) {
    std::size_t converted = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string where = std::string(list_name) + ": line " + std::to_string(i + 1);
      LineReading reading = reading_of_line(lines[i].bytes);
      switch (reading.reading) {
        case Utf8Reading::plain: continue;
        case Utf8Reading::not_utf8:
          kept.push_back(where + " is not UTF-8; kept as CP437");
          continue;
        case Utf8Reading::convertible:
          lines[i].bytes = reading.cp437;
          ++converted;
          continue;
        case Utf8Reading::beyond_cp437: break;
      }
      if (!list.known_utf8) {
        // Such bytes are far more often CP437 art than UTF-8: "─┐" reads as "Ŀ".
        kept.push_back(where + " would be UTF-8 only with \"" + reading.character +
                       "\", which CP437 lacks; kept as CP437 (\"" + shown_as_utf8(lines[i].bytes) +
                       "\")");
        continue;
      }
      std::size_t unstorable = 0;
      std::string bytes = platform::to_cp437(lines[i].bytes, unstorable);
      if (unstorable != 0) {
        complain(std::string(list_name) + ":" + std::to_string(i + 1) + ": character " +
                 std::to_string(unstorable) + " (\"" + character_at(lines[i].bytes, unstorable) +
                 "\") has no CP437 form the board could show; nothing was changed");
        return 1;
      }
      lines[i].bytes = bytes;
      ++converted;
    }
    if (converted > 0) {
      changes.push_back(std::to_string(converted) + (converted == 1 ? " line" : " lines") +
                        " converted from UTF-8");
    }
  }
  if (!terminator_of(lines)) {
    lines.push_back({"End", LineEnd::cr_lf});
    changes.push_back("an End line added after line " + std::to_string(lines.size() - 1));
  }
  std::string new_bytes = joined_with_cr_lf(lines);
  if (new_bytes != old_bytes) {
    replace(backup_name, old_bytes);
    replace(list_name, new_bytes);
    for (const std::string& change : changes)
      say(std::string(list_name) + ": " + change);
    say(std::string(backup_name) + ": the list as it was");
  }
  for (const std::string& note : kept)
    say(note);
  if (!board_has(position_name)) {
    replace(position_name, first_position);
    say(std::string(position_name) + ": made, at the first entry");
  } else if (new_bytes == old_bytes) {
    say("nothing to fix");
  }
  return 0;
}

int show_next(const CommandLine& line) {
  RunState state;
  // The colour as tavok reads its command line; the display file goes nowhere.
  std::string colour = line.words.empty() ? "8" : line.words[0];
  if (parse_arguments(state, colour + " -") != Asked::run || !colour_note(colour + " -").empty() ||
      colour.find(' ') != std::string::npos) {
    complain("next takes the frame colour, a digit 1 to 9, as tavok's first argument; not \"" +
             colour + "\"");
    return 2;
  }
  count_entries(state);
  read_position(state);
  if (state.wrapped == 0) select_entry(state);
  if (state.wrapped == 1) use_credit_line(state);
  fit_text(state);
  put(display_bytes(state));
  return 0;
}

int name_display(const CommandLine& line) {
  std::string tail;
  for (const std::string& word : line.words)
    tail += (tail.empty() ? "" : " ") + word;
  RunState state;
  Asked asked = parse_arguments(state, tail);
  if (asked != Asked::run) {
    say(std::string("tavok shows its ") + (asked == Asked::usage ? "usage screen" : "version") +
        " and writes no display file");
    return 1;
  }
  say("colour " + std::to_string(static_cast<int>(state.colour)) + ": the frame's pipe code |" +
      state.colour_code);
  std::vector<std::string> warnings;
  if (std::string note = colour_note(tail); !note.empty()) warnings.push_back(note);
  // The path as written, for the messages: the command line's rest, as tavok takes it.
  Text written = trim_left(trim_right(tail.substr(0, tail.find_first_of(Text("\r\0", 2)))));
  DisplayName display = name_of_display(trim_left(written.substr(1)));  // a run's: not empty
  if (!display.written.empty()) {
    say("writes " + display.written + (display.exists ? "" : " (a new file)"));
  }
  warnings.insert(warnings.end(), display.warnings.begin(), display.warnings.end());
  for (const std::string& warning : warnings)
    say("warning: " + warning);
  return warnings.empty() ? 0 : 1;
}
