#ifndef TAVOK_CONTROL_ARGUMENTS_H
#define TAVOK_CONTROL_ARGUMENTS_H

#include <string>

#include "shared/run_state.h"

/// What a command line asks of the program.
enum class Asked {
  run,      ///< A run: the colour and the display path are read.
  usage,    ///< The usage screen alone (an empty command line).
  help,     ///< The usage screen and the host's own synopsis (a spelling of help).
  version,  ///< The version line.
  mistake,  ///< An option the program does not know: a usage mistake.
};

/// Reads the frame colour, its colour code and the display path from the command tail, and
/// says what the command line asks for; for anything but a run it changes nothing.
Asked parse_arguments(RunState& state, const Text& command_tail);

/// The option of a command line that is a usage mistake, as it was typed (its first word:
/// "-x", "--bogus", "--"); empty for any other command line.
std::string mistaken_option(const Text& command_tail);

/// True for an option that asks for help or the version when it stands alone ("-h").
bool is_request(const Text& option);

/// What tavok does instead of a run for a command line that asks for no run, as the words of
/// a sentence after "tavok": "shows its usage screen", "refuses the unknown option -x".
std::string instead_of_run(const Text& command_tail);

/// Where the command line of a run reads otherwise than it most likely meant, what became of
/// it: a first character that is no digit, taken for the colour and left out of the display
/// path, or a second digit, which begins the path. Empty for a command line that reads as
/// written, and for one that asks for no run or whose colour fails.
std::string colour_note(const Text& command_tail);

#endif
