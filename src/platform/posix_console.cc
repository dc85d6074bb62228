// The POSIX console: standard output and error, colours, the key wait with the terminal in
// raw mode, and a terminal's output passed unaltered.

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix_host.h"
#include "shared/palette.h"

namespace platform {

using posix::retrying;

namespace {

// The terminal's settings while the key wait has it in raw mode, for the signal handler.
struct termios waiting_terminal {};
volatile sig_atomic_t terminal_is_raw = 0;

// A terminal opened as a file, and its modes before its output processing was turned off.
int unaltered_terminal = -1;
struct termios unaltered_terminal_modes {};

void restore_terminal() {
  if (terminal_is_raw) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &waiting_terminal);
    terminal_is_raw = 0;
  }
}

// A signal that ends the process during the key wait must not leave the terminal raw.
void end_by_signal(int signal_number) {
  restore_terminal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

// Asked once, when first needed: most runs never write to the console.
bool input_is_console() {
  static const bool console = ::isatty(STDIN_FILENO) == 1;
  return console;
}

bool output_is_console() {
  static const bool console = ::isatty(STDOUT_FILENO) == 1;
  return console;
}

void write_output(std::string_view bytes) {
  write_bytes(STDOUT_FILENO, bytes.data(), bytes.size());
}

void write_diagnostic(std::string_view line) {
  write_bytes(STDERR_FILENO, line.data(), line.size());
}

void set_console_colour(int foreground, int background) {
  write_output(sgr_of_colours(foreground, background));
}

void finish_console_colours() { write_output("\x1b[0m"); }

void wait_for_key(int pause_milliseconds) {
  bool terminal = ::tcgetattr(STDIN_FILENO, &waiting_terminal) == 0;
  if (terminal) {
    posix::catch_ending_signals(end_by_signal);
    struct termios raw = waiting_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_is_raw = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  posix::sleep_milliseconds(static_cast<unsigned>(pause_milliseconds));
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  retrying([&] { return ::read(STDIN_FILENO, &key, 1); });
  restore_terminal();
}

void pass_output_unaltered(Handle handle) {
  int descriptor = static_cast<int>(handle);
  struct termios modes {};
  if (::tcgetattr(descriptor, &modes) != 0) return;  // not a terminal
  unaltered_terminal = descriptor;
  unaltered_terminal_modes = modes;
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  retrying([&] { return ::tcsetattr(descriptor, TCSADRAIN, &modes); });
}

void restore_output_modes(Handle handle) {
  if (unaltered_terminal != static_cast<int>(handle)) return;
  retrying([&] { return ::tcsetattr(unaltered_terminal, TCSADRAIN, &unaltered_terminal_modes); });
  unaltered_terminal = -1;
}

Refusal write_standard_output(std::string_view bytes) {
  Result<std::size_t> written = write_bytes(STDOUT_FILENO, bytes.data(), bytes.size());
  if (written.refusal != Refusal::none) return written.refusal;
  return written.value < bytes.size() ? Refusal::no_space : Refusal::none;
}

Refusal close_standard_output() {
  return ::close(STDOUT_FILENO) == 0 || errno == EINTR ? Refusal::none
                                                       : refusal_of_host_error(errno);
}

Handle standard_handle(bool output) { return output ? STDOUT_FILENO : STDIN_FILENO; }

bool is_character_device(Handle handle) {
  struct stat status {};
  return retrying([&] { return ::fstat(static_cast<int>(handle), &status); }) == 0 &&
         S_ISCHR(status.st_mode);
}

}  // namespace platform
