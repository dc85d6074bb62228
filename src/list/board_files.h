#ifndef TAVOK_LIST_BOARD_FILES_H
#define TAVOK_LIST_BOARD_FILES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "files/text_file.h"

// The board's files as tavok-list reads and replaces them, found as tavok finds them.

/// The list file.
inline constexpr const char* list_name = "tavok.txt";

/// The position file.
inline constexpr const char* position_name = "tavok.pla";

/// The first backup of the list; later ones add ".2", ".3" and on.
inline constexpr const char* backup_name = "tavok.bak";

/// The channel on which check and fix read the list (or the position file) line by line.
inline constexpr int list_channel = file_channel + 1;

/// The channel on which a backup or a new list is written while the list is read.
inline constexpr int writing_channel = file_channel + 2;

/// The channel on which fix reads ahead in the list while it writes the new one.
inline constexpr int look_ahead_channel = file_channel + 3;

/// A new position file: the rotation at the first entry.
inline constexpr std::string_view first_position = " 1 \r\n";

/// The board's directory (the current one) as the host names it, for messages and listing.
std::string board_path();

/// How long a change waits for another tavok-list that is changing the board, in seconds.
inline constexpr double hold_wait_seconds = 5;

/// Takes the board's hold for a change of its files, kept to the end of the run, waiting a few
/// seconds for another tavok-list that has it; false after saying on standard error that the
/// board is busy and what to do.
bool hold_board();

/// True when the board holds the file, found as tavok finds it.
bool board_has(const char* name);

/// The most bytes that add, remove, seek and edit read of a file whole: far past any board's
/// list, far short of the memory they would take.
inline constexpr std::uint64_t largest_file_read_whole = std::uint64_t{64} << 20;

/// The file's bytes as they stand, end mark and all; a file of more than
/// largest_file_read_whole bytes is refused with the failure that says so.
std::string bytes_of(const char* name);

/// Puts the bytes in the file's place in one step, as tavok replaces its position file.
void replace(const char* name, std::string_view bytes);

#endif
