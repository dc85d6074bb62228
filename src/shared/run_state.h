#ifndef TAVOK_SHARED_RUN_STATE_H
#define TAVOK_SHARED_RUN_STATE_H

#include "shared/numbers.h"
#include "shared/text.h"

/// The values that the steps of one run hand to each other; created with every number 0 and
/// every text empty.
struct RunState {
  Single colour = 0;       ///< Frame colour, 1 to 9 once the command line is read.
  Text colour_code;        ///< "0" and the colour digit: "01" to "09".
  Text display_path;       ///< Full path of the display file to write.
  Single entry_count = 0;  ///< Number of entries in the list file.
  Single end_seen = 0;     ///< 1 once the terminator line was read while counting.
  Text entry_text;         ///< The text to show.
  Single position = 0;     ///< Number of the entry to show, counted from 1.
  Single wrapped = 0;      ///< 1 when the rotation ran past the last entry.
};

#endif
