#ifndef TAVOK_LIST_LIST_OUTPUT_H
#define TAVOK_LIST_LIST_OUTPUT_H

#include <string>
#include <string_view>

// What tavok-list says: on standard output what a command found or did, on standard error why
// it refused. Every write to standard output is checked, and so is its close: a script that
// reads the output learns of a full disk or a closed stream by the exit status and a message.

/// Notes whether standard output is open, and opens the null device on any standard stream
/// that is closed, so that no file tavok-list opens takes its place; a write past the file
/// size limit then fails as a full disk does. Call first.
void begin_output();

/// Writes bytes to standard output as they are.
void put(std::string_view bytes);

/// Writes a line to standard output, one line whatever the names in it hold: each byte that a
/// terminal would act on shown by its number, as tavok's line on standard error shows it.
void say(const std::string& line);

/// Writes "tavok-list: " and the line to standard error, shown as say shows a line.
void complain(const std::string& line);

/// Closes standard output; where a write or the close failed, or standard output was closed
/// and something was to be said on it, says so on standard error and gives 1 instead of
/// `status`.
int finish_output(int status);

#endif
