#ifndef TAVOK_CONTROL_ARGUMENTS_H
#define TAVOK_CONTROL_ARGUMENTS_H

#include "shared/run_state.h"

/// What a command line asks of the program.
enum class Asked {
  run,      ///< A run: the colour and the display path are read.
  usage,    ///< The usage screen (an empty command line, or a spelling of help).
  version,  ///< The version line.
};

/// Reads the frame colour, its colour code and the display path from the command tail, and
/// says what the command line asks for; for the usage screen or the version it changes nothing.
Asked parse_arguments(RunState& state, const Text& command_tail);

/// Where the command line of a run reads otherwise than it most likely meant, what became of
/// it: a first character that is no digit, taken for the colour and left out of the display
/// path, or a second digit, which begins the path. Empty for a command line that reads as
/// written, and for one that asks for no run or whose colour fails.
std::string colour_note(const Text& command_tail);

#endif
