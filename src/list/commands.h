#ifndef TAVOK_LIST_COMMANDS_H
#define TAVOK_LIST_COMMANDS_H

#include <string>
#include <vector>

// The commands of tavok-list, each on the board in the current directory. Each returns the
// program's exit status: 0 done, 1 findings or a refusal (said on standard error), 2 wrong
// usage. A failure of the file layer travels out as a Failure.

/// What a command is given on the command line.
struct CommandLine {
  std::vector<std::string> words;  ///< The words after the command's name.
  std::string display;             ///< --display PATH, for check.
  bool from_utf8 = false;          ///< --from-utf8, for fix.
  bool from_utf16 = false;         ///< --from-utf16, for fix.
  bool after_end = false;          ///< --after-end, for fix.
};

/// Makes a new board: the list with the given entry (or a welcome) and End, position 1.
int init_board(const CommandLine& line);

/// Adds an entry at the end of the rotation, before the End line.
int add_entry(const CommandLine& line);

/// Takes entry N out of the list; the rotation goes on at the entry it was to show.
int remove_entry(const CommandLine& line);

/// Sets the position file so that the next run shows entry N.
int seek_entry(const CommandLine& line);

/// Opens the entries in the user's editor as UTF-8 and writes the edit back as CP437.
int edit_list(const CommandLine& line);

/// Lists the entries as the rotation counts them, the next one marked.
int show_entries(const CommandLine& line);

/// Says, a line each, what would go wrong with the board.
int check_board(const CommandLine& line);

/// Rewrites the list in the form tavok reads, and makes a missing position file.
int fix_board(const CommandLine& line);

/// Writes to standard output the display file that the next run would write.
int show_next(const CommandLine& line);

/// Says the colour and the host file that tavok with this command line would write, and what
/// in it most likely meant something else.
int name_display(const CommandLine& line);

#endif
