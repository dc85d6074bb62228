#ifndef TAVOK_LIST_EDITABLE_LIST_H
#define TAVOK_LIST_EDITABLE_LIST_H

#include <optional>
#include <string>
#include <vector>

#include "list/list_file.h"

// The list file read for a change to its entries: its lines exactly as tavok cuts them, so
// that a change to one entry leaves every other byte of the file as it was.

/// The list file as it stands, cut into the lines tavok reads.
struct EditableList {
  std::string bytes;            ///< The whole file.
  std::vector<ListLine> lines;  ///< Its lines; none end in LF alone or CR CR LF.
  std::size_t entries = 0;      ///< The entries: lines 1 to `entries`, before the terminator.
};

/// The byte at which line `number` (counted from 1) begins; past the last line, the size.
std::size_t start_of_line(const EditableList& list, std::size_t number);

/// The list ready for a change, or nothing after saying on standard error why it cannot be
/// changed as tavok reads it and how to mend it first.
std::optional<EditableList> list_to_change();

/// Puts the new bytes in the list's place, after a backup of the list as it stands, and says
/// where the old list went; where the change fails, the backup goes again.
void change_list(const std::string& new_bytes);

#endif
