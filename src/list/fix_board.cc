// tavok-list fix: the list rewritten in the form tavok reads, line ends, End line and
// encoding, with the old list kept beside it. The list is read a line at a time, in passes:
// first to plan every change, then to write them, then to say what only the sysop can mend.

#include <string>

#include "files/text_file.h"
#include "list/backups.h"
#include "list/board_files.h"
#include "list/commands.h"
#include "list/fix_plan.h"
#include "list/list_findings.h"
#include "list/list_output.h"
#include "list/list_source.h"

namespace {

// Writes the lines after the End line (line `terminator`) that hold text, read afresh.
void write_lines_after_end(const std::string& source_name, const FixPlan& plan) {
  ListSource ahead =
      open_list_source(look_ahead_channel, source_name, plan.encoding, plan.mark_size, true);
  bool past_end_mark = false;
  ListLine line;
  while (next_kept_line(ahead, plan, line)) {
    if (ahead.number > plan.terminator && unread_line(line.bytes, past_end_mark))
      write_bytes(writing_channel, fixed_line(plan, line.bytes).bytes + "\r\n");
  }
  close_file(look_ahead_channel);
}

// Writes the new list in the old one's place, read from `source`, the old list's bytes.
void write_fixed_list(const std::string& source_name, const FixPlan& plan) {
  ListSource source =
      open_list_source(list_channel, source_name, plan.encoding, plan.mark_size, true);
  open_file(writing_channel, list_name, FileMode::for_replacing);
  bool past_end_mark = false;
  ListLine line;
  while (next_kept_line(source, plan, line)) {
    bool after_end = plan.moves_after_end && source.number > plan.terminator;
    if (after_end && unread_line(line.bytes, past_end_mark)) continue;  // moved before End
    if (plan.moves_after_end && source.number == plan.terminator)
      write_lines_after_end(source_name, plan);
    write_bytes(writing_channel, fixed_line(plan, line.bytes).bytes + "\r\n");
  }
  if (plan.adds_end) write_bytes(writing_channel, "End\r\n");
  close_file(list_channel);
  close_file(writing_channel);
}

// Says for each line left as CP437 why it was not converted.
void say_kept_lines(const std::string& source_name, bool own, const FixPlan& plan) {
  ListSource source =
      open_list_source(list_channel, source_name, plan.encoding, plan.mark_size, own);
  ListLine line;
  while (next_kept_line(source, plan, line)) {
    FixedLine fixed = fixed_line(plan, line.bytes);
    if (fixed.fix == LineFix::kept_as_cp437) {
      say(std::string(list_name) + ": line " + std::to_string(source.number) + fixed.note);
    }
  }
  close_file(list_channel);
}

// What only the sysop can mend in the list as it now stands, before its End line: an end mark
// with text after it (was that text meant to be read?) and a line too long for tavok (where
// should it be cut?). Says each on standard error where `tell`; gives how many.
std::size_t unmended(bool tell) {
  ListSource source = open_list_source(list_channel, list_name, SourceEncoding::as_it_stands, 0);
  std::size_t count = 0;
  auto problem = [&](const std::string& what) {
    ++count;
    if (tell) complain(std::string(list_name) + ":" + std::to_string(source.number) + ": " + what);
  };
  ListLine line;
  while (next_line(source, line) && !(source.number > 1 && trimmed(line.bytes) == "End")) {
    if (line.bytes.size() > max_line_length) {
      problem("a line of " + std::to_string(line.bytes.size()) +
              " bytes: tavok fails with 5 at a line over " + line_limit_text() + "; shorten it");
    }
    if (line.bytes.find('\x1a') != std::string::npos) {
      problem(
          "a 0x1A byte: tavok reads nothing after it; remove it, or the text after it if it is "
          "not meant to be shown");
    }
  }
  close_file(list_channel);
  return count;
}

}  // namespace

int fix_board(const CommandLine& line) {
  FixPlan plan = plan_fix(line);
  if (!plan.refusal.empty()) {
    complain(plan.refusal);
    return 1;
  }
  std::string old_list = list_name;  // where the list as it was is read again
  bool own = false;
  Backup backup;
  if (!plan.changes.empty()) {
    SignalsHeld held;
    backup = next_backup();
    copy_list_to(backup);
    try {
      write_fixed_list(backup.name, plan);
    } catch (const Failure&) {
      close_every_file();
      drop_backup(backup);
      throw;
    }
    for (const std::string& change : plan.changes)
      say(std::string(list_name) + ": " + change);
    finish_backup(backup);
    old_list = backup.name;
    own = true;
  }
  if (plan.convert) say_kept_lines(old_list, own, plan);
  if (plan.utf8_left > 0) {
    // Only the sysop knows how it was saved; the backups keep every step of the way.
    say(std::string(list_name) + ": " + std::to_string(plan.utf8_left) +
        (plan.utf8_left == 1 ? " line reads as UTF-8 and is left as it is"
                             : " lines read as UTF-8 and are left as they are") +
        "; if the list was saved as UTF-8, convert it: tavok-list fix --from-utf8");
  }
  std::size_t problems = unmended(false);
  if (!board_has(position_name)) {
    replace(position_name, first_position);
    say(std::string(position_name) + ": made, at the first entry");
  } else if (plan.changes.empty() && problems == 0 && plan.utf8_left == 0) {
    say("nothing to fix");
  }
  unmended(true);
  return problems == 0 ? 0 : 1;
}
