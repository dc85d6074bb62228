#ifndef TAVOK_LIST_FIX_PLAN_H
#define TAVOK_LIST_FIX_PLAN_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "list/commands.h"
#include "list/list_source.h"

// What tavok-list fix will do to the list, found by reading it through before anything is
// written: how its bytes are decoded, where an end mark cuts it, what each line becomes, and
// every change in one pass, so that one fix makes every repair it can.

/// Where the list is cut: at the end mark (0x1A) that only line ends follow.
struct Cut {
  std::size_t line = 0;    ///< The line that holds the mark, from 1.
  std::size_t column = 0;  ///< The bytes of that line before it.
};

/// What fix does to the list.
struct FixPlan {
  SourceEncoding encoding = SourceEncoding::as_it_stands;  ///< How the list's bytes are read.
  std::size_t mark_size = 0;                               ///< The byte-order mark passed over.
  bool known_utf8 = false;           ///< Declared UTF-8: every line is converted.
  bool convert = false;              ///< Lines are converted from UTF-8 at all.
  std::optional<Cut> cut;            ///< Where an end mark cuts the list.
  bool adds_end = false;             ///< An End line goes after the last line.
  std::size_t terminator = 0;        ///< The End line that ends the list, or 0 for none.
  bool moves_after_end = false;      ///< The lines after it with text move before it.
  std::size_t utf8_left = 0;         ///< Not converting: the lines taken for UTF-8.
  std::vector<std::string> changes;  ///< What fix changes, a line each; none: nothing.
  std::string refusal;               ///< Why nothing can be changed, or empty.
};

/// What fix would do to the list, read through on the list channel.
FixPlan plan_fix(const CommandLine& line);

/// The list's lines as fix keeps them: the source's lines up to the plan's cut.
bool next_kept_line(ListSource& source, const FixPlan& plan, ListLine& line);

/// What fix does with one line's text.
enum class LineFix {
  as_it_stands,   ///< Written as it stands.
  converted,      ///< Converted from UTF-8.
  kept_as_cp437,  ///< Left as CP437, with a note why it was not converted.
  unstorable,     ///< Declared UTF-8, with a character CP437 lacks: nothing can be written.
};

/// A line as fix writes it.
struct FixedLine {
  LineFix fix = LineFix::as_it_stands;  ///< What was done.
  std::string bytes;                    ///< The line as written.
  std::string note;                     ///< For kept_as_cp437: why, after the line's name.
  std::size_t unstorable = 0;           ///< For unstorable: the character's place, from 1.
};

/// The line as fix writes it: converted from UTF-8 where the plan says so and the line reads so.
FixedLine fixed_line(const FixPlan& plan, const std::string& bytes);

#endif
