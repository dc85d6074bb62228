#ifndef TAVOK_LIST_BOARD_DIRECTORY_H
#define TAVOK_LIST_BOARD_DIRECTORY_H

#include <string>

/// Makes the board's directory (-C DIR, or the current one where `directory` is empty) the
/// current one and, where the program runs as root and the board belongs to another user,
/// takes on that user's identity for good, as tavok does. Where `make` is set the missing
/// directories on the way are made first, by the user of the deepest one that is there. Says
/// why not on standard error and gives false; a failure to take on the user is raised.
bool enter_board_directory(const std::string& directory, bool make);

#endif
