#ifndef TAVOK_CONTROL_RUN_H
#define TAVOK_CONTROL_RUN_H

/// One run of the program: reads the command line, moves the rotation on by one step and
/// writes the display file. Never returns.
[[noreturn]] void run(int argc, char** argv);

/// Closes every file, sets back the console settings and ends the process with status 0.
[[noreturn]] void end_run();

#endif
