/*
 * Reads the whole list, refuses it where its bytes, line ends or entries would make tavok read
 * something else, and otherwise returns its lines with a count of entries. A caller takes the list
 * from list_to_change, finds byte offsets in it with start_of_line, and hands the complete new
 * contents to change_list, which backs up the old file before replacing it. Nothing is written
 * until that last call.
 */
#include "list/editable_list.h"

#include "files/text_file.h"
#include "list/backups.h"
#include "list/board_files.h"
#include "list/list_encoding.h"
#include "list/list_output.h"

namespace {

std::size_t size_of_end(LineEnd end) {
  switch (end) {
    case LineEnd::cr_lf: return 2;
    case LineEnd::lf:
    case LineEnd::cr: return 1;
    case LineEnd::cr_cr_lf: return 3;
    case LineEnd::none: return 0;
  }
  return 0;
}

// Why tavok would read the bytes other than as the lines they hold, and how to mend that, or
// empty where it reads them so.
std::string unreadable(const std::string& bytes, const std::vector<ListLine>& lines) {
  const ByteOrderMark* mark = mark_of(bytes);
  // A file that is only a mark passes here, so that list_to_change can report it as holding no
  // entry.
  if (mark != nullptr && bytes.size() > mark->bytes.size())
    return " is saved as " + std::string(mark->name) + "; convert it first: tavok-list fix";
  if (unmarked_utf16_big_endian(bytes).has_value()) {
    return " is saved as UTF-16 without a byte-order mark; convert it first: tavok-list fix "
           "--from-utf16";
  }
  // What follows the terminator is never read, and is kept as it is.
  std::size_t read = terminator_of(lines).value_or(lines.size());
  for (std::size_t i = 0; i < read; ++i) {
    std::string line = ":" + std::to_string(i + 1) + ": ";
    if (lines[i].end == LineEnd::lf) {
      return line +
             "an LF without a CR before it, which tavok reads as part of the line; make "
             "the line ends CR LF first: tavok-list fix";
    }
    if (lines[i].end == LineEnd::cr_cr_lf) {
      return line +
             "a CR CR LF line end, which tavok reads as an empty entry after the line; "
             "make it CR LF first: tavok-list fix";
    }
  }
  return "";
}

}  // namespace

std::size_t start_of_line(const EditableList& list, std::size_t number) {
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < number && i < list.lines.size(); ++i)
    start += list.lines[i].bytes.size() + size_of_end(list.lines[i].end);
  return start;
}

std::optional<EditableList> list_to_change() {
  EditableList list;
  list.bytes = bytes_of(list_name);
  const ByteOrderMark* mark = mark_of(list.bytes);
  // A mark alone is an empty list; anything else is cut as tavok cuts it.
  list.lines = lines_of(mark != nullptr && list.bytes == mark->bytes ? "" : list.bytes);
  const std::string name = list_name;
  if (std::string why = unreadable(list.bytes, list.lines); !why.empty()) {
    complain(name + why + "; nothing was changed");
    return std::nullopt;
  }
  std::optional<std::size_t> end = terminator_of(list.lines);
  list.entries = end ? *end - 1 : (list.lines.empty() ? 0 : list.lines.size() - 1);
  if (list.entries == 0) {
    complain(name + " holds no entry: tavok fails with 62 on it; write the first: tavok-list " +
             "add TEXT; nothing was changed");
    return std::nullopt;
  }
  for (std::size_t i = 0; i < list.entries; ++i) {
    if (list.lines[i].bytes.find('\x1a') != std::string::npos) {
      complain(name + ":" + std::to_string(i + 1) +
               ": a 0x1A byte: tavok reads nothing after it, so it counts other entries than "
               "the list holds; remove it first; nothing was changed");
      return std::nullopt;
    }
  }
  return list;
}

void change_list(const std::string& new_bytes) {
  // Declared first, so it outlives both finishing and dropping the backup.
  SignalsHeld held;
  Backup backup = next_backup();
  copy_list_to(backup);
  try {
    replace(list_name, new_bytes);
  } catch (const Failure&) {
    // Files the failed replace left open are closed before the backup is dropped.
    close_every_file();
    drop_backup(backup);
    throw;
  }
  finish_backup(backup);
}
