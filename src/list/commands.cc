/*
 * Carries out five of the board's commands: starting a board, adding an entry, listing the
 * entries, previewing the next display and explaining a display command line. The two that write
 * check their input first and build the whole list in memory, so a refusal returns before replace
 * is reached. The others hand a RunState through the board's own counting, choosing and fitting
 * functions, so that what they say follows the same rules as a run. Text is CP437 once entry_of
 * has converted it, and goes through shown_as_utf8 for messages.
 */
#include "list/commands.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "control/arguments.h"
#include "control/choose_entry.h"
#include "display/box.h"
#include "display/display_file.h"
#include "display/fit_text.h"
#include "files/one_liner_list.h"
#include "files/position_file.h"
#include "files/text_file.h"
#include "list/board_files.h"
#include "list/display_name.h"
#include "list/list_encoding.h"
#include "list/list_file.h"
#include "list/list_output.h"
#include "platform/platform.h"

namespace {

// Plain ASCII, the same bytes in CP437, so init_board can store it without passing it through
// entry_of.
constexpr const char* welcome = "Welcome to the board!";

// The words as one entry in CP437, or nothing after saying why not.
std::optional<std::string> entry_of(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  // Stays 0 when the whole text converts; otherwise it is the place of the offending character,
  // counted from 1.
  std::size_t unstorable = 0;
  std::string entry = platform::to_cp437(text, unstorable);
  if (unstorable != 0) {
    complain("character " + std::to_string(unstorable) + " of the entry (\"" +
             character_at(text, unstorable) +
             "\") has no CP437 form the board could show; leave it out");
    return std::nullopt;
  }
  // The converted bytes are checked, not the words, because these are what the list file will
  // hold. A CR would split the entry in two, and a 0x1A would hide whatever follows it.
  for (char byte : entry) {
    if (byte == '\r' || byte == '\n' || byte == '\0' || byte == '\x1a') {
      complain("an entry is one line: it may hold no CR, LF, NUL or 0x1A byte");
      return std::nullopt;
    }
  }
  return entry;
}

// True when the words hold no entry, only blanks (which tavok trims away) or nothing.
bool blank(const std::vector<std::string>& words) {
  for (const std::string& word : words)
    if (!trimmed(word).empty()) return false;
  // No words at all also count as blank, so a caller that gives an empty command line its own
  // meaning must test for that first, as init_board does.
  return true;
}

// Says, for the usage mistake of an entry without text, what the board would show.
int refuse_blank_entry(const char* command) {
  complain(std::string(command) +
           " needs the entry's text, and the words given are blank: the board would show an "
           "empty box");
  return 2;
}

// Says what the board shows of an entry that is wider than the box.
void tell_if_cut(const std::string& entry) {
  long width = visible_width(entry);
  if (width <= box::text_width) return;
  // A scratch state: fit_text cuts the entry held in it, which gives the message the board's own
  // result while the stored entry keeps its full text.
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

// A Failure from counting or from reading the position travels out before the list is opened here.
Rotation rotation_of_board() {
  Rotation rotation;
  count_entries(rotation.state);
  read_position(rotation.state);
  open_file(file_channel, list_name, FileMode::for_reading);
  Text line;
  // Stops at entry_count, so the line that ends the list is not taken for an entry.
  for (Single number = 1; number <= rotation.state.entry_count; number = number + 1) {
    read_line(file_channel, line);
    rotation.entries.emplace_back(trimmed(line));
  }
  close_file(file_channel);
  return rotation;
}

}  // namespace

int init_board(const CommandLine& line) {
  // Either file alone is enough to refuse, and both are looked for before anything is written.
  for (const char* name : {list_name, position_name}) {
    if (board_has(name)) {
      complain(std::string(name) + " is here already; a board is never made over another");
      return 1;
    }
  }
  if (!line.words.empty() && blank(line.words)) return refuse_blank_entry("init");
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
  if (blank(line.words)) return refuse_blank_entry("add");
  std::optional<std::string> entry = entry_of(line.words);
  if (!entry) return 1;
  // Beside a position file, a missing list is started; elsewhere this is most likely not the
  // board's directory, and the failure to read the list says so.
  bool start = !board_has(list_name) && board_has(position_name);
  // A list being started is treated as empty bytes: no lines, so the entry becomes entry 1 and End
  // is put after it.
  std::string bytes = start ? "" : bytes_of(list_name);
  const ByteOrderMark* mark = mark_of(bytes);
  if (mark != nullptr && bytes.size() > mark->bytes.size()) {
    complain(std::string(list_name) + " is saved as " + std::string(mark->name) +
             "; convert it first: tavok-list fix");
    return 1;
  }
  if (unmarked_utf16_big_endian(bytes).has_value()) {
    complain(std::string(list_name) +
             " is saved as UTF-16 without a byte-order mark; convert it first: tavok-list fix "
             "--from-utf16");
    return 1;
  }
  if (mark != nullptr) bytes.clear();  // a mark alone: an empty list, nothing to convert
  std::vector<ListLine> lines = lines_of(bytes);
  // Looks at the lines after End too. With such line ends tavok divides the list differently from
  // lines_of, so the place found for the entry below could be wrong.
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
  // A 0x1A from the End line on does no harm to the new entry, so those lines are not searched.
  for (std::size_t i = 0; i < at; ++i) {
    if (lines[i].bytes.find('\x1a') != std::string::npos) {
      complain(std::string(list_name) + ":" + std::to_string(i + 1) +
               ": a 0x1A byte: tavok reads nothing after it, so the new entry would never be "
               "shown; remove it first; nothing was changed");
      return 1;
    }
  }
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
    // Position counts from 1: position 3 marks index 2. When wrapped is 1 no entry is marked, and
    // the credit line below gets the mark instead.
    bool next = state.wrapped == 0 && static_cast<Single>(i + 1) == state.position;
    long width = visible_width(entry);
    std::string flag = width > box::text_width ? ", cut at " + std::to_string(box::text_width) : "";
    // Room enough for a 64-bit number: the mark, 20 digits, two blanks and the closing NUL take 24
    // bytes.
    char number[32];
    std::snprintf(number, sizeof number, "%c%4zu  ", next ? '>' : ' ', i + 1);
    say(number + shown_as_utf8(entry) + "  (" + std::to_string(width) +
        (width == 1 ? " column" : " columns") + flag + ")");
  }
  say(std::string(state.wrapped == 1 ? ">" : " ") +
      "      credit line: " + shown_as_utf8(credit_line()));
  return 0;
}

int show_next(const CommandLine& line) {
  RunState state;
  // The colour as tavok reads its command line; the display file goes nowhere.
  std::string colour = line.words.empty() ? "8" : line.words[0];
  // The "-" fills the place of the display path. A colour holding a blank is refused separately,
  // since the part after the blank could otherwise pass as the start of the path.
  if (parse_arguments(state, colour + " -") != Asked::run || !colour_note(colour + " -").empty() ||
      colour.find(' ') != std::string::npos) {
    complain("next takes the frame colour, a digit 1 to 9, as tavok's first argument; not \"" +
             colour + "\"");
    return 2;
  }
  // The order matters: the entry must be chosen before it can be fitted, and display_bytes takes
  // the state as both have left it.
  choose_entry(state);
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
    say("tavok " + instead_of_run(tail) + " and writes no display file");
    return 1;
  }
  say("colour " + std::to_string(static_cast<int>(state.colour)) + ": the frame's pipe code |" +
      state.colour_code);
  std::vector<std::string> warnings;
  if (std::string note = colour_note(tail); !note.empty()) warnings.push_back(note);
  // The path as written, for the messages: the command line's rest, as tavok takes it.
  Text written = trim_left(trim_right(tail.substr(0, tail.find_first_of(Text("\r\0", 2)))));
  // Dropping the first character takes off the colour digit: "8 /bbs/a.ans" leaves "/bbs/a.ans"
  // once the blank is trimmed.
  DisplayName display = name_of_display(trim_left(written.substr(1)));  // a run's: not empty
  // Empty when a run would fail before writing; the warnings then tell why.
  if (!display.written.empty()) {
    say("writes " + display.written + (display.exists ? "" : " (a new file)"));
  }
  warnings.insert(warnings.end(), display.warnings.begin(), display.warnings.end());
  for (const std::string& warning : warnings)
    say("warning: " + warning);
  // A warning gives status 1 even where the file could be written.
  return warnings.empty() ? 0 : 1;
}
