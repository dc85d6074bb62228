#ifndef TAVOK_LIST_LIST_SOURCE_H
#define TAVOK_LIST_LIST_SOURCE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "list/list_file.h"

// The list file read a line at a time, as check and fix read it: its bytes decoded as the
// editor saved them and cut at every kind of line end, without holding more of the file than
// its longest line. A list of any length is read in time that grows with its length alone.

/// How the bytes of the file are turned into text before they are cut into lines.
enum class SourceEncoding {
  as_it_stands,  ///< The bytes themselves.
  after_mark,    ///< The bytes after a UTF-8 byte-order mark.
  utf16_little,  ///< UTF-16 little-endian, after its mark where it has one, as UTF-8.
  utf16_big,     ///< UTF-16 big-endian, after its mark where it has one, as UTF-8.
};

/// The most bytes of one line that a source holds: past them a line is only counted (tavok
/// itself reads no line over 32,766 bytes).
inline constexpr std::size_t longest_line_held = 1 << 20;

/// UTF-16 decoded a block at a time: a unit or a surrogate pair cut by a block's end waits for
/// the next.
struct Utf16Decoder {
  bool big_endian = false;     ///< The high byte of each unit comes first.
  std::string waiting;         ///< Bytes of a character not yet whole.
  bool broken = false;         ///< The bytes are not UTF-16: half a surrogate pair.
  bool line_end_unit = false;  ///< A CR or LF unit has been met (the character and a NUL).

  /// Decodes the bytes that follow those given before, appending the text to `text`.
  void feed(std::string_view bytes, std::string& text);

  /// True when the bytes given so far are UTF-16 as a whole.
  bool whole() const { return !broken && waiting.empty(); }
};

/// A list file open on a channel, read line by line.
struct ListSource {
  int channel = 0;                                         ///< Where the file is open.
  SourceEncoding encoding = SourceEncoding::as_it_stands;  ///< How its bytes are read.
  std::size_t skip = 0;       ///< Bytes at the file's start still to be passed over: its mark.
  std::size_t mark_size = 0;  ///< The mark's bytes at the file's start, passed over.
  bool at_end = false;        ///< Every byte of the file has been read.
  Utf16Decoder utf16;         ///< For UTF-16: the decoder.
  std::string text;           ///< Text read and not yet handed out as lines.
  std::size_t start = 0;      ///< Where in `text` the next line begins.
  std::size_t number = 0;     ///< The number of the line handed out last, from 1.
  std::size_t length = 0;     ///< Its length: more than its bytes where it was cut.
  std::size_t set_aside = 0;  ///< Bytes of the line being read taken out of `text` so far.
};

/// Opens the list (or a backup of it, by the host's name where `own_name`) for reading on a
/// channel, to be read in the given encoding after the first `mark_size` bytes (its mark).
ListSource open_list_source(int channel, const std::string& name, SourceEncoding encoding,
                            std::size_t mark_size, bool own_name = false);

/// Sets the source back to the file's first byte.
void rewind_source(ListSource& source);

/// The next line of the list into `line`; false after the last. A line longer than
/// longest_line_held is handed out cut to that length, its whole length in `length`.
bool next_line(ListSource& source, ListLine& line);

/// Up to `size` first bytes of the file open on a channel, read from its start; the channel is
/// set back to its start after.
std::string first_bytes(int channel, std::size_t size);

/// For a file whose bytes after the first `skip` have no mark and are UTF-16 as a whole with
/// UTF-16's line ends (a CR or LF unit), whether its units are big-endian; nothing for other
/// files. Reads the file open on the channel through and sets it back to its start.
std::optional<bool> unmarked_utf16_order(int channel, std::size_t skip = 0);

#endif
