#ifndef TAVOK_LIST_BOARD_DIRECTORY_H
#define TAVOK_LIST_BOARD_DIRECTORY_H

#include <string>

/// Makes the board's directory (-C DIR) the current one, first making it and the missing
/// directories above it when `make` is set; says why not on standard error and gives false.
bool enter_board_directory(const std::string& directory, bool make);

#endif
