#ifndef TAVOK_LIST_LIST_ENCODING_H
#define TAVOK_LIST_LIST_ENCODING_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the bytes of a list were encoded by the editor that saved it: CP437 as tavok reads it,
// UTF-8 from a Linux editor, or a file that begins with a byte-order mark (Notepad's "UTF-8"
// and "Unicode"). Only the mark or a command tells a UTF-16 list; a line is taken for UTF-8
// only where that reading is certain enough not to spoil CP437 art (see reading_of_line).

/// A byte-order mark that an editor puts at the start of a file.
struct ByteOrderMark {
  std::string_view bytes;  ///< The mark itself.
  std::string_view name;   ///< The encoding it announces, for messages.
  bool utf16;              ///< The file is UTF-16.
  bool big_endian;         ///< For UTF-16: the high byte of each unit comes first.
};

/// The marks a list may begin with.
inline constexpr ByteOrderMark byte_order_marks[] = {
    {"\xEF\xBB\xBF", "UTF-8 with a byte-order mark", false, false},
    {"\xFF\xFE", "UTF-16 little-endian (Notepad's \"Unicode\")", true, false},
    {"\xFE\xFF", "UTF-16 big-endian", true, true},
};

/// The mark the bytes begin with, or none.
const ByteOrderMark* mark_of(std::string_view bytes);

/// UTF-16 bytes (without their mark) as UTF-8, or nothing when they are not UTF-16: an odd
/// number of bytes or a surrogate without its pair.
std::optional<std::string> utf16_as_utf8(std::string_view bytes, bool big_endian);

/// For bytes without a mark that are UTF-16 with UTF-16's line ends, a CR or LF unit (the
/// character and a NUL byte), whether the units are big-endian; nothing for other bytes. A
/// list saved so reads to tavok as CP437 with a NUL byte at every other place, and mending
/// its line ends as CP437 would spoil it.
std::optional<bool> unmarked_utf16_big_endian(std::string_view bytes);

/// How a line of the list reads as UTF-8.
enum class Utf8Reading {
  plain,         ///< Bytes below 0x80 only: the same in both encodings.
  not_utf8,      ///< Bytes above 0x7F that are no well-formed UTF-8: CP437 as it stands.
  convertible,   ///< Well-formed UTF-8 of which every character has a CP437 form.
  beyond_cp437,  ///< Well-formed UTF-8 with a character that CP437 lacks: most likely CP437
                 ///< art whose bytes happen to form UTF-8 ("─┐" is C4 BF, "Ŀ" in UTF-8).
};

/// What a line reads as, and its CP437 form where it is convertible.
struct LineReading {
  Utf8Reading reading;    ///< How it reads.
  std::string cp437;      ///< For convertible: the line in CP437, each character as itself.
  std::string character;  ///< For beyond_cp437: the first character CP437 lacks, in UTF-8.
  std::vector<std::string> lacking;  ///< For beyond_cp437: each character CP437 lacks, once.
  bool long_sequence = false;        ///< It holds a character of three or four bytes.
};

/// True when a line is taken for UTF-8: well-formed, and either every character has a CP437
/// form or one is of three or four bytes, which CP437 text all but never forms (two-byte forms
/// are common in CP437 box art: "─│" is C4 B3, "ĳ" in UTF-8).
bool taken_for_utf8(const LineReading& reading);

/// How the bytes of one line read as UTF-8.
LineReading reading_of_line(std::string_view bytes);

/// UTF-8 text taken back to the CP437 bytes that show each of its characters, the inverse of
/// showing CP437 as UTF-8; or where that fails.
struct Cp437Text {
  std::string bytes;      ///< The CP437 bytes, where every character has one.
  std::size_t at = 0;     ///< The first character (counted from 1) that has none, or 0.
  std::string character;  ///< That character's UTF-8 bytes; empty where the text is no UTF-8.
};

/// The CP437 bytes of UTF-8 text, each character as the byte that shows it.
Cp437Text cp437_of_shown(std::string_view text);

/// The character at `position` (counted from 1, as the host's conversion counts them) of UTF-8
/// text, as its bytes; empty where there is none.
std::string character_at(std::string_view text, std::size_t position);

#endif
