#ifndef TAVOK_TESTS_SUPPORT_PROCESS_H
#define TAVOK_TESTS_SUPPORT_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

/// How a finished run of a program ended.
struct Finished {
  int status = -1;     ///< Exit status, or -1 when a signal ended it.
  int signal = 0;      ///< The signal that ended it, or 0.
  std::string output;  ///< Everything written to standard output.
  std::string errors;  ///< Everything written to standard error.
};

/// Runs the program with these arguments in `directory`, standard input from /dev/null (or
/// from `input`), and waits for it, at most `seconds`.
Finished run_program(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& input = "", int seconds = 20);

/// Waits for a child process until `deadline`, then kills it: its exit status, or -1 where a
/// signal ended it or it was killed.
int wait_until(pid_t child, std::chrono::steady_clock::time_point deadline);

/// Waits for a child process as wait_until does, for at most `seconds` from now.
int wait_for_child(pid_t child, double seconds);

/// A user and group of the host that a program can be run as (by root).
struct Identity {
  unsigned uid;  ///< The user's number.
  unsigned gid;  ///< Its one group's number.
};

/// Runs the program as run_program does, as another user with umask 002 (needs root).
Finished run_program_as(const Identity& identity, const std::string& program,
                        const std::vector<std::string>& arguments, const std::string& directory,
                        int seconds = 20);

/// True when the program tests run a Windows build of tavok under wine: it has no real
/// console, no POSIX links and no read-only mounts to show.
bool program_is_windows_build();

/// A path of this host as the program under test names it: the same path, or for the Windows
/// build its drive (TAVOK_TEST_DRIVE, where wine shows the root directory) and backslashes.
std::string host_path(const std::string& path);

/// Skips the rest of a program test that needs the host's own console or file system.
#define SKIP_FOR_WINDOWS_BUILD(why)                          \
  if (program_is_windows_build()) {                          \
    GTEST_SKIP() << "the Windows build under wine: " << why; \
  }

/// Runs the built tavok.
Finished run_tavok(const std::vector<std::string>& arguments, const std::string& directory);

/// What a program showed on a pseudo-terminal.
struct TerminalSession {
  int status = -1;              ///< Exit status, or -1 when it did not end.
  std::string screen;           ///< Everything it wrote.
  bool modes_restored = false;  ///< The terminal's modes were the same afterwards.
};

/// What to do with a program on a pseudo-terminal.
struct TerminalScript {
  std::string early_keys;  ///< Typed at once, before the program has written anything.
  std::string wait_for;    ///< Text to wait for on the screen before typing `keys`.
  std::string keys;        ///< Typed `delay_ms` after `wait_for` appeared.
  int delay_ms = 0;
  int signal_when_seen = 0;      ///< Sent to the program `delay_ms` after `wait_for` appeared.
  bool input_from_null = false;  ///< Standard input from /dev/null, output on the terminal.
  int seconds = 15;              ///< How long the program may run before it is killed.
};

/// Runs a program on a new pseudo-terminal as standard input and output.
TerminalSession run_on_terminal(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& directory, const TerminalScript& script = {});

#endif
