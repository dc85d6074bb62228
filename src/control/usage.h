#ifndef TAVOK_CONTROL_USAGE_H
#define TAVOK_CONTROL_USAGE_H

/// Writes the coloured usage screen to the console.
void show_usage();

/// Writes the program's name and version on one line.
void show_version();

#endif
