#ifndef TAVOK_CONTROL_USAGE_H
#define TAVOK_CONTROL_USAGE_H

#include "control/arguments.h"
#include "shared/text.h"

/// The exit status of a command line that is a usage mistake.
inline constexpr int usage_mistake_status = 2;

/// Writes the coloured usage screen to the console.
void show_usage();

/// Writes the usage screen and, after it, the command as this host types it, where a run
/// looks for its files, an example and where the manual and the companions are.
void show_help();

/// Writes the program's name and version on one line.
void show_version();

/// The line on standard error for a command line that is a usage mistake: the option as it
/// was typed and where the help is.
Text usage_mistake_line(const Text& command_tail);

/// Answers a command line that asks for no run (the usage screen, the help, the version or a
/// usage mistake) and ends the process, touching no file.
[[noreturn]] void answer_without_run(Asked asked, const Text& command_tail);

#endif
