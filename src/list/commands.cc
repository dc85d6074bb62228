#include "list/commands.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "control/arguments.h"
#include "control/choose_entry.h"
#include "display/box.h"
#include "display/display_file.h"
#include "display/fit_text.h"
#include "files/host_names.h"
#include "files/name_rules.h"
#include "files/one_liner_list.h"
#include "files/parse_number.h"
#include "files/position_file.h"
#include "files/text_file.h"
#include "list/list_file.h"
#include "platform/platform.h"

namespace {

constexpr const char* list_name = "tavok.txt";
constexpr const char* position_name = "tavok.pla";
constexpr const char* backup_name = "tavok.bak";
constexpr const char* welcome = "Welcome to the board!";
constexpr std::string_view first_position = " 1 \r\n";

void say(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

void complain(const std::string& line) {
  std::fputs(("tavok-list: " + line + "\n").c_str(), stderr);
}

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
    complain("character " + std::to_string(unstorable) +
             " of the entry has no CP437 form the board could show; leave it out");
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
void check_list(const std::string& bytes, std::vector<Finding>& findings) {
  std::vector<ListLine> lines = lines_of(bytes);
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
    if (looks_like_utf8(line)) {
      findings.push_back({list_name, number,
                          "bytes that look like UTF-8: the board shows them as CP437 (\"" +
                              shown_as_utf8(line) +
                              "\"); convert the list: tavok-list fix --from-utf8"});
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
  if (state.wrapped == 0 && state.position < 1) {
    findings.push_back({position_name, 1,
                        "a position below 1: the next run shows the End line itself; start it "
                        "anew: printf ' 1 \\r\\n' > " +
                            std::string(position_name)});
  }
  std::vector<ListLine> position_lines = lines_of(bytes_of(position_name));
  double saved = position_lines.empty() ? 0 : parse_number(trim_right(position_lines[0].bytes));
  if (state.wrapped == 1 && saved > count + 1) {
    findings.push_back({position_name, 1,
                        "position " + std::to_string(static_cast<long>(saved)) +
                            " is past the end of the " + std::to_string(static_cast<long>(count)) +
                            " entries: the next run shows the credit line and starts again at "
                            "the first"});
  }
}

// Whether tavok could write the display file at `path`.
void check_display(const std::string& path, std::vector<Finding>& findings) {
  Text name = upper_case(path);
  try {
    Drive drive{drive_of(name, platform::current_drive()), false, {}};
    drive.exists = platform::drive_exists(drive.letter);
    if (drive.exists) drive.current_directory = platform::current_directory(drive.letter).value;
    ResolvedName resolved = resolve_name(name, drive);
    if (resolved.device != nullptr) return;
    HostLocation location = locate(resolved);
    std::string directory = location.path.substr(0, location.path.find_last_of("/\\") + 1);
    if (!platform::directory_takes_new_files(directory.empty() ? "." : directory)) {
      findings.push_back({path, 1,
                          "this user may not make files in " + directory +
                              ", where tavok puts the new display file; give it write access"});
    }
  } catch (const Failure& failure) {
    findings.push_back({path, 1,
                        std::string(failure_text(failure.number)) +
                            (failure.cause.empty() ? "" : ": " + failure.cause)});
  }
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
  if (line.words.empty()) {
    complain("add needs the entry's text");
    return 2;
  }
  std::optional<std::string> entry = entry_of(line.words);
  if (!entry) return 1;
  std::vector<ListLine> lines = lines_of(bytes_of(list_name));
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
    say(number + shown_as_utf8(entry) + "  (" + std::to_string(width) + " columns" + flag + ")");
  }
  say(std::string(state.wrapped == 1 ? ">" : " ") +
      "      credit line: " + shown_as_utf8(credit_line()));
  return 0;
}

int check_board(const CommandLine& line) {
  std::vector<Finding> findings;
  if (!board_has(list_name)) {
    findings.push_back(
        {list_name, 1, "missing: tavok fails with 53; make a board: tavok-list init"});
  } else {
    check_list(bytes_of(list_name), findings);
    check_position(findings);
  }
  if (!line.display.empty()) check_display(line.display, findings);
  report(findings);
  return findings.empty() ? 0 : 1;
}

int fix_board(const CommandLine& line) {
  std::string old_bytes = bytes_of(list_name);
  std::vector<ListLine> lines = lines_of(old_bytes);
  std::vector<std::string> changes;
  std::size_t mended = 0;
  for (const ListLine& each : lines)
    mended += each.end != LineEnd::cr_lf && each.end != LineEnd::none ? 1 : 0;
  if (mended > 0) changes.push_back(std::to_string(mended) + " line ends made CR LF");
  if (!lines.empty() && lines.back().end == LineEnd::none)
    changes.push_back("a CR LF after the last line");
  if (line.from_utf8) {
    std::size_t converted = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::size_t unstorable = 0;
      std::string bytes = platform::to_cp437(lines[i].bytes, unstorable);
      if (unstorable != 0) {
        complain(std::string(list_name) + ":" + std::to_string(i + 1) + ": character " +
                 std::to_string(unstorable) +
                 " has no CP437 form the board could show; nothing was changed");
        return 1;
      }
      if (bytes != lines[i].bytes) ++converted;
      lines[i].bytes = bytes;
    }
    if (converted > 0) changes.push_back(std::to_string(converted) + " lines converted from UTF-8");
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
  if (!board_has(position_name)) {
    replace(position_name, first_position);
    say(std::string(position_name) + ": made, at the first entry");
  } else if (new_bytes == old_bytes) {
    say("nothing to fix");
  }
  return 0;
}

int show_next(const CommandLine& line) {
  if (line.words.size() > 1) {
    complain("next takes at most the frame colour");
    return 2;
  }
  RunState state;
  // The colour as tavok reads its command line; the display file goes nowhere.
  parse_arguments(state, (line.words.empty() ? "8" : line.words[0]) + " -");
  choose_entry(state);
  fit_text(state);
  Text bytes = display_bytes(state);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
