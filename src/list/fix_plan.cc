#include "list/fix_plan.h"

#include "files/text_file.h"
#include "list/board_files.h"
#include "list/list_encoding.h"
#include "list/list_findings.h"
#include "platform/platform.h"

namespace {

// A place in the list's text: a line (from 1) and the bytes before it in that line.
struct Place {
  std::size_t line = 0;
  std::size_t column = 0;
};

bool before(const Place& first, const Place& second) {
  return first.line < second.line || (first.line == second.line && first.column < second.column);
}

// Where the first end mark (0x1A) stands, where only line ends and end marks follow it: a DOS
// editor's end of file, which only hides the End line that fix adds. Reads the source through;
// for UTF-16, false where its bytes are not UTF-16 after all.
bool find_cut(ListSource& source, FixPlan& plan) {
  std::optional<Place> first_mark;
  std::optional<Place> last_text;  // the last byte that is neither a mark nor a line end
  ListLine line;
  while (next_line(source, line)) {
    std::size_t mark = line.bytes.find('\x1a');
    if (!first_mark && mark != std::string::npos) first_mark = Place{source.number, mark};
    std::size_t text = line.bytes.find_last_not_of('\x1a');
    if (text != std::string::npos) last_text = Place{source.number, text};
  }
  if (first_mark && (!last_text || before(*last_text, *first_mark))) {
    plan.cut = Cut{first_mark->line, first_mark->column};
    plan.changes.push_back("the end mark (0x1A) at its end removed");
  }
  bool utf16 = source.encoding == SourceEncoding::utf16_little ||
               source.encoding == SourceEncoding::utf16_big;
  return !utf16 || source.utf16.whole();
}

// How the list is decoded, from its first bytes; the refusal where fix cannot read it so.
void choose_encoding(const CommandLine& line, FixPlan& plan) {
  std::string head = first_bytes(list_channel, 4);
  const ByteOrderMark* mark = mark_of(head);
  std::optional<bool> unmarked = unmarked_utf16_order(list_channel);
  if (!line.from_utf16 && unmarked) {
    plan.refusal = std::string(list_name) +
                   " has UTF-16's line ends (a NUL byte beside each CR and LF): it was saved as "
                   "UTF-16 without a byte-order mark; convert it: tavok-list fix --from-utf16; "
                   "nothing was changed";
  } else if (line.from_utf16 || (mark != nullptr && mark->utf16)) {
    // Without a mark, in the order its line ends show, else as Notepad saves it.
    bool big_endian = mark != nullptr && mark->utf16 ? mark->big_endian : unmarked.value_or(false);
    plan.encoding = big_endian ? SourceEncoding::utf16_big : SourceEncoding::utf16_little;
    plan.mark_size = mark != nullptr && mark->utf16 ? mark->bytes.size() : 0;
    plan.known_utf8 = true;
    plan.changes.push_back(std::string("converted from UTF-16 ") + (big_endian ? "big" : "little") +
                           "-endian");
  } else if (mark != nullptr) {
    plan.encoding = SourceEncoding::after_mark;
    plan.mark_size = mark->bytes.size();
    plan.known_utf8 = true;
    plan.changes.push_back("the UTF-8 byte-order mark removed");
  }
  plan.convert = plan.known_utf8 || line.from_utf8;
}

// What the kept lines need: their line ends made CR LF, their text converted, an End line.
void plan_lines(ListSource& source, bool moves_after_end, FixPlan& plan) {
  std::size_t mended = 0;
  std::size_t converted = 0;
  std::size_t unread = 0;  // lines after the End line with text, up to an end mark
  bool past_end_mark = false;
  LineEnd last_end = LineEnd::none;
  std::size_t lines = 0;
  ListLine line;
  while (next_kept_line(source, plan, line)) {
    last_end = line.end;
    lines = source.number;
    mended += line.end != LineEnd::cr_lf && line.end != LineEnd::none ? 1 : 0;
    if (plan.terminator != 0 && unread_line(line.bytes, past_end_mark)) ++unread;
    if (plan.terminator == 0 && source.number > 1 && trimmed(line.bytes) == "End")
      plan.terminator = source.number;
    if (source.length > longest_line_held) {
      plan.refusal = std::string(list_name) + ":" + std::to_string(source.number) + ": a line of " +
                     std::to_string(source.length) + " bytes, more than fix " + "holds (" +
                     with_commas(longest_line_held) + "): tavok fails with 5 at a line over " +
                     line_limit_text() +
                     "; shorten it, then run tavok-list fix; nothing was changed";
      return;
    }
    if (!plan.convert && taken_for_utf8(reading_of_line(line.bytes))) ++plan.utf8_left;
    FixedLine fixed = fixed_line(plan, line.bytes);
    converted += fixed.fix == LineFix::converted ? 1 : 0;
    if (fixed.fix == LineFix::unstorable) {
      plan.refusal = std::string(list_name) + ":" + std::to_string(source.number) + ": character " +
                     std::to_string(fixed.unstorable) + " (\"" +
                     character_at(line.bytes, fixed.unstorable) +
                     "\") has no CP437 form the board could show; nothing was changed";
      return;
    }
  }
  if (lines == 0) {
    // An End line alone would still be a list that tavok fails on.
    plan.refusal = std::string(list_name) +
                   " holds no entry: tavok fails with 62 on it; write the first: tavok-list add "
                   "TEXT; nothing was changed";
    return;
  }
  if (mended > 0) plan.changes.push_back(std::to_string(mended) + " line ends made CR LF");
  if (last_end == LineEnd::none) plan.changes.push_back("a CR LF after the last line");
  if (converted > 0 && plan.encoding != SourceEncoding::utf16_little &&
      plan.encoding != SourceEncoding::utf16_big) {
    plan.changes.push_back(std::to_string(converted) + (converted == 1 ? " line" : " lines") +
                           " converted from UTF-8");
  }
  plan.adds_end = plan.terminator == 0;
  if (plan.adds_end)
    plan.changes.push_back("an End line added after line " + std::to_string(lines));
  plan.moves_after_end = moves_after_end && unread > 0;
  if (plan.moves_after_end) {
    plan.changes.push_back(std::to_string(unread) + (unread == 1 ? " line" : " lines") +
                           " after the End line moved before it");
  }
}

}  // namespace

FixPlan plan_fix(const CommandLine& line) {
  FixPlan plan;
  ListSource source = open_list_source(list_channel, list_name, SourceEncoding::as_it_stands, 0);
  choose_encoding(line, plan);
  if (plan.refusal.empty()) {
    source.encoding = plan.encoding;
    source.mark_size = plan.mark_size;
    rewind_source(source);
    if (!find_cut(source, plan)) {
      // A mark says UTF-16 and the bytes say otherwise: the editor's copy is the sound one.
      plan.refusal = std::string(list_name) +
                     " is not UTF-16: it holds an odd number of bytes or half a surrogate pair; " +
                     (plan.mark_size > 0 ? "save it again from its editor, then run tavok-list fix"
                                         : "run tavok-list fix without --from-utf16") +
                     "; nothing was changed";
    }
  }
  if (plan.refusal.empty()) {
    rewind_source(source);
    plan_lines(source, line.after_end, plan);
  }
  close_file(list_channel);
  return plan;
}

bool next_kept_line(ListSource& source, const FixPlan& plan, ListLine& line) {
  if (plan.cut && source.number >= plan.cut->line) return false;
  if (!next_line(source, line)) return false;
  if (!plan.cut || source.number < plan.cut->line) return true;
  line.bytes.resize(plan.cut->column);
  line.end = LineEnd::none;
  return !line.bytes.empty();  // a mark at a line's start: the text ends before that line
}

FixedLine fixed_line(const FixPlan& plan, const std::string& bytes) {
  if (!plan.convert) return {LineFix::as_it_stands, bytes, "", 0};
  LineReading reading = reading_of_line(bytes);
  switch (reading.reading) {
    case Utf8Reading::plain: return {LineFix::as_it_stands, bytes, "", 0};
    case Utf8Reading::not_utf8:
      return {LineFix::kept_as_cp437, bytes, " is not UTF-8; kept as CP437", 0};
    case Utf8Reading::convertible: return {LineFix::converted, reading.cp437, "", 0};
    case Utf8Reading::beyond_cp437: break;
  }
  if (!plan.known_utf8 && !reading.long_sequence) {
    // Such bytes are far more often CP437 art than UTF-8: "─┐" reads as "Ŀ".
    return {LineFix::kept_as_cp437, bytes,
            " would be UTF-8 only with \"" + reading.character +
                "\", which CP437 lacks; kept as CP437 (\"" + shown_as_utf8(bytes) + "\")",
            0};
  }
  std::size_t unstorable = 0;
  std::string converted = platform::to_cp437(bytes, unstorable);
  if (unstorable != 0) return {LineFix::unstorable, "", "", unstorable};
  return {LineFix::converted, converted, "", 0};
}
