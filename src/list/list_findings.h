#ifndef TAVOK_LIST_LIST_FINDINGS_H
#define TAVOK_LIST_LIST_FINDINGS_H

#include <string>
#include <vector>

#include "list/list_file.h"

// Findings of check on lines that callers see otherwise than the sysop meant them, and the
// mending of one of them that fix makes when asked.

/// For a line taken for UTF-8, what the board shows and what was meant, each character that
/// CP437 lacks with what add writes for it, and the remedy; empty for any other line.
std::string utf8_finding(const std::string& line);

/// A line after the End line that tavok never shows.
struct UnreadLine {
  std::size_t number;  ///< Its line number, counted from 1.
  std::string text;    ///< The finding.
};

/// The lines with text after the End line (line `terminator`), up to the first line with a
/// 0x1A byte: a DOS editor's end mark, with whatever follows it, is no text.
std::vector<UnreadLine> lines_after_end(const std::vector<ListLine>& lines, std::size_t terminator);

/// Moves the lines that lines_after_end names to just before the End line; gives how many.
std::size_t move_lines_after_end(std::vector<ListLine>& lines, std::size_t terminator);

#endif
