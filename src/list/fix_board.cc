// tavok-list fix: the list rewritten in the form tavok reads, line ends, End line and
// encoding, with the old list kept beside it.

#include <optional>
#include <string>
#include <vector>

#include "list/board_files.h"
#include "list/commands.h"
#include "list/list_encoding.h"
#include "list/list_file.h"
#include "list/list_findings.h"
#include "list/list_output.h"
#include "platform/platform.h"

namespace {

// The list's text as fix reads it, decoded where the editor's mark or the command says how it
// was saved, and whether it is then known to be UTF-8 throughout.
struct ListText {
  std::string text;         ///< The text, without any byte-order mark.
  bool known_utf8 = false;  ///< Declared UTF-8: every line is converted, look-alikes too.
  std::string change;       ///< What reading it changed, or empty.
  bool readable = true;     ///< False for a list that is not in the encoding it claims.
  bool from_utf16 = false;  ///< Converted from UTF-16 as a whole, which `change` says.
};

ListText text_of_list(const std::string& bytes, bool from_utf16) {
  const ByteOrderMark* mark = mark_of(bytes);
  if (from_utf16 || (mark != nullptr && mark->utf16)) {
    // Without a mark, in the order its line ends show, else as Notepad saves it.
    bool big_endian = mark != nullptr && mark->utf16
                          ? mark->big_endian
                          : unmarked_utf16_big_endian(bytes).value_or(false);
    std::string_view units = bytes;
    if (mark != nullptr && mark->utf16) units.remove_prefix(mark->bytes.size());
    std::optional<std::string> text = utf16_as_utf8(units, big_endian);
    if (!text) return {"", false, "", false, true};
    return {*text, true,
            std::string("converted from UTF-16 ") + (big_endian ? "big" : "little") + "-endian",
            true, true};
  }
  if (mark != nullptr) {
    return {bytes.substr(mark->bytes.size()), true, "the UTF-8 byte-order mark removed", true,
            false};
  }
  return {bytes, false, "", true, false};
}

}  // namespace

int fix_board(const CommandLine& line) {
  std::string old_bytes = bytes_of(list_name);
  if (!line.from_utf16 && unmarked_utf16_big_endian(old_bytes).has_value()) {
    complain(std::string(list_name) +
             " has UTF-16's line ends (a NUL byte beside each CR and LF): it was saved as "
             "UTF-16 without a byte-order mark; convert it: tavok-list fix --from-utf16; "
             "nothing was changed");
    return 1;
  }
  ListText list = text_of_list(old_bytes, line.from_utf16);
  if (!list.readable) {
    // A mark says UTF-16 and the bytes say otherwise: the editor's copy is the sound one.
    complain(std::string(list_name) +
             " is not UTF-16: it holds an odd number of bytes or half a surrogate pair; " +
             (mark_of(old_bytes) != nullptr
                  ? "save it again from its editor, then run tavok-list fix"
                  : "run tavok-list fix without --from-utf16") +
             "; nothing was changed");
    return 1;
  }
  std::vector<std::string> changes;
  if (!list.change.empty()) changes.push_back(list.change);
  // A DOS editor ends the file with a 0x1A byte; tavok reads nothing after it, so where
  // nothing but line ends follows, it only hides the End line that fix adds.
  std::size_t end_mark = list.text.find('\x1a');
  if (end_mark != std::string::npos &&
      list.text.find_first_not_of("\x1a\r\n", end_mark) == std::string::npos) {
    list.text.erase(end_mark);
    changes.push_back("the end mark (0x1A) at its end removed");
  }
  std::vector<ListLine> lines = lines_of(list.text);
  if (lines.empty()) {
    // An End line alone would still be a list that tavok fails on.
    complain(std::string(list_name) +
             " holds no entry: tavok fails with 62 on it; write the first: tavok-list add TEXT; "
             "nothing was changed");
    return 1;
  }
  std::vector<std::string> kept;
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
      if (!list.known_utf8 && !reading.long_sequence) {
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
    if (converted > 0 && !list.from_utf16) {
      changes.push_back(std::to_string(converted) + (converted == 1 ? " line" : " lines") +
                        " converted from UTF-8");
    }
  }
  if (!terminator_of(lines)) {
    lines.push_back({"End", LineEnd::cr_lf});
    changes.push_back("an End line added after line " + std::to_string(lines.size() - 1));
  }
  if (line.after_end) {
    if (std::size_t moved = move_lines_after_end(lines, *terminator_of(lines)); moved > 0) {
      changes.push_back(std::to_string(moved) + (moved == 1 ? " line" : " lines") +
                        " after the End line moved before it");
    }
  }
  // What only the sysop can mend: an end mark with text after it (was that text meant to be
  // read?) and a line too long for tavok (where should it be cut?).
  std::vector<std::string> unmended;
  for (std::size_t i = 0; i < *terminator_of(lines); ++i) {
    if (lines[i].bytes.size() > 32766) {
      unmended.push_back(std::string(list_name) + ":" + std::to_string(i + 1) + ": a line of " +
                         std::to_string(lines[i].bytes.size()) +
                         " bytes: tavok fails with 5 at a line over 32,766; shorten it");
    }
    if (lines[i].bytes.find('\x1a') != std::string::npos) {
      unmended.push_back(std::string(list_name) + ":" + std::to_string(i + 1) +
                         ": a 0x1A byte: tavok reads nothing after it; remove it, or the text "
                         "after it if it is not meant to be shown");
    }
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
  } else if (new_bytes == old_bytes && unmended.empty()) {
    say("nothing to fix");
  }
  for (const std::string& problem : unmended)
    complain(problem);
  return unmended.empty() ? 0 : 1;
}
