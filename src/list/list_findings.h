#ifndef TAVOK_LIST_LIST_FINDINGS_H
#define TAVOK_LIST_LIST_FINDINGS_H

#include <string>

#include <cstddef>

// Findings of check on lines that callers see otherwise than the sysop meant them, and the
// mending of one of them that fix makes when asked.

/// For a line taken for UTF-8, what the board shows and what was meant, each character that
/// CP437 lacks with what add writes for it, and the remedy; empty for any other line.
std::string utf8_finding(const std::string& line);

/// Whether a line after the End line is one that tavok never shows though it holds text:
/// false for a blank line. A line with a 0x1A byte (a DOS editor's end mark) ends the lines
/// that count, itself included, in `past_end_mark`.
bool unread_line(const std::string& line, bool& past_end_mark);

/// The finding for a line after the End line (line `terminator`) that unread_line picks.
std::string unread_finding(const std::string& line, std::size_t terminator);

#endif
