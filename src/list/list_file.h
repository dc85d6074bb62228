#ifndef TAVOK_LIST_LIST_FILE_H
#define TAVOK_LIST_LIST_FILE_H

#include <optional>
#include <string>
#include <vector>

// The list file as its bytes stand, for checking and mending it: lines cut at every kind of
// line end an editor may have written, where tavok itself cuts only at CR and CR LF.

/// How a line of the list file ends.
enum class LineEnd {
  cr_lf,     ///< CR LF, as tavok writes and reads it.
  lf,        ///< LF alone: a Linux editor's, which tavok does not take for a line end.
  cr,        ///< CR alone: a line end to tavok too.
  cr_cr_lf,  ///< CR CR LF: a line end doubled by a conversion run twice.
  none,      ///< The file's last line, with no line end.
};

/// One line of the list file, cut at any line end.
struct ListLine {
  std::string bytes;  ///< The line without its line end.
  LineEnd end;        ///< How it ends.
};

/// The lines of the list file's bytes, cut at CR LF, CR CR LF, CR and LF alike.
std::vector<ListLine> lines_of(const std::string& bytes);

/// The bytes of the lines, each ended by CR LF.
std::string joined_with_cr_lf(const std::vector<ListLine>& lines);

/// The number of the line (counted from 1) that ends the list as tavok counts it, the first
/// after line 1 that reads "End" once blanks are removed at its ends; none when there is none.
std::optional<std::size_t> terminator_of(const std::vector<ListLine>& lines);

/// The visible columns of an entry as tavok measures it: its bytes, less 2 for every caret and
/// 3 for every pipe.
long visible_width(const std::string& entry);

/// The longest line tavok reads, as the messages write it: "32,766".
std::string line_limit_text();

/// A number as the messages write it, its thousands set apart by commas: "1,048,576".
std::string with_commas(std::size_t number);

/// The bytes as UTF-8 for a terminal, each as the CP437 character it shows.
std::string shown_as_utf8(const std::string& bytes);

#endif
