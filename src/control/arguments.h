#ifndef TAVOK_CONTROL_ARGUMENTS_H
#define TAVOK_CONTROL_ARGUMENTS_H

#include "shared/run_state.h"

/// Reads the frame colour, its colour code and the display path from the command tail; with
/// an empty tail shows the usage screen and ends the run.
void parse_arguments(RunState& state, const Text& command_tail);

#endif
