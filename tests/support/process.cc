/*
 * Runs programs for the tests, with pipes on their standard streams or on a pseudo-terminal, and
 * gives back what they wrote and how they ended. run_child forks, collects both outputs until they
 * close or the time runs out, then reaps the child, killing its process group where something
 * still runs. The table of running groups shares those runs with the signal handler; terminal
 * sessions are not entered there. run_on_terminal instead plays a script of keys and a signal
 * against the screen text. Time limits are fixed deadlines, so activity does not extend them.
 */
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// The pointers borrow from the program name and the arguments, which must stay unchanged until the
// exec; execv requires the closing null. Callers build the list before fork, so the child
// allocates nothing for it.
std::vector<char*> argument_vector(const std::string& program,
                                   const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

void drain(int descriptor, std::string& into) {
  char buffer[4096];
  ssize_t count;
  while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0)
    into.append(buffer, count);
}

// The signal number is written only when the program did not exit by itself, so callers set it to
// 0 first. An exit with 3 gives 3; an end by SIGKILL gives -1 and signal 9.
int exit_status(int raw, int& signal_number) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  signal_number = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  return -1;
}

// Waits for a child until `deadline`: true once it has ended (its wait status in `raw`), or
// where it is no child of this process to wait for.
bool ended_by(pid_t child, std::chrono::steady_clock::time_point deadline, int& raw) {
  // The pause doubles from 50 microseconds up to 10 milliseconds (50, 100, then on to 6400 and
  // 10000), so short programs are noticed quickly and long ones cost little polling.
  for (auto pause = std::chrono::microseconds(50);;
       pause = std::min(pause * 2, std::chrono::microseconds(10000))) {
    pid_t done = ::waitpid(child, &raw, WNOHANG);
    if (done == child) return true;
    if (done < 0) {
      raw = -1;
      return true;
    }
    // Tested after waitpid, so a child that has ended is reaped even when the deadline has already
    // passed.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

// The process groups of the runs going on now. Each run has a group of its own, so that one
// that does not end in time is killed with every program it started (a command that hangs
// under a shell would live on after the shell); a test stopped from the keyboard, or by a
// signal to end, ends them all before it ends itself.
std::array<std::atomic<pid_t>, 256> running_groups{};

// Runs as a signal handler, so it keeps to atomics and async-signal-safe calls. Restoring the
// default action before raising the signal again lets the test process end by that same signal.
void end_running_groups(int signal_number) {
  for (std::atomic<pid_t>& group : running_groups) {
    // A negative number names the whole group. Free slots hold 0 and must be passed over, since
    // kill with 0 would reach this process's own group.
    if (pid_t leader = group.load(); leader > 0) ::kill(-leader, SIGKILL);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void note_running(pid_t leader) {
  static const bool handled = [] {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      ::signal(signal_number, end_running_groups);
    return true;
  }();
  (void)handled;
  for (std::atomic<pid_t>& group : running_groups) {
    // A failed exchange overwrites its expected value, so it is set afresh for each slot. The
    // exchange also keeps two threads from taking the same slot.
    pid_t free = 0;
    if (group.compare_exchange_strong(free, leader)) return;
  }
}

void note_ended(pid_t leader) {
  for (std::atomic<pid_t>& group : running_groups) {
    pid_t was = leader;
    if (group.compare_exchange_strong(was, 0)) return;
  }
}

}  // namespace

namespace {

Finished run_child(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& directory, const std::string& input, int seconds,
                   const Identity* identity) {
  int out[2], err[2], in[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0 || ::pipe(in) != 0) throw std::runtime_error("pipe");
  std::vector<char*> argv = argument_vector(program, arguments);
  pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (input.empty()) {
      int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
    } else {
      ::dup2(in[0], STDIN_FILENO);
    }
    // Only the ends dup'ed above stay open: a program that leaves a server behind (fusefat)
    // must not hold the pipes.
    for (int end : {out[0], out[1], err[0], err[1], in[0], in[1]})
      ::close(end);
    if (identity != nullptr) {
      gid_t group = identity->gid;
      // The groups go first: after setuid the process no longer has the right to change them. A
      // failure exits with 125, so the program is not started as the wrong user.
      if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(identity->uid) != 0) {
        ::_exit(125);
      }
      ::umask(002);
    }
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // after the change of user, which clears it
#endif
    // This follows the change of user, so that user must be able to enter the directory. Status
    // 126 means it could not be entered, 127 that the program could not be started.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::setpgid(child, child);
  // Parent and child both call setpgid, so the group exists whichever of them runs first, before
  // it is recorded here or killed by its number.
  note_running(child);
  ::close(out[1]);
  ::close(err[1]);
  ::close(in[0]);
  if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
  }
  ::close(in[1]);

  Finished finished;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  struct pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_streams = 2;
  while (open_streams > 0 && std::chrono::steady_clock::now() < deadline) {
    // Returns at least every 100 milliseconds, so the deadline is noticed while the program is
    // silent.
    if (::poll(streams, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        (i == 0 ? finished.output : finished.errors).append(buffer, count);
      } else {
        ::close(streams[i].fd);
        // poll skips negative descriptors, so a closed stream can stay in the array without being
        // reported again.
        streams[i].fd = -1;
        --open_streams;
      }
    }
  }
  // A program may end its output and still not end: it is waited for until the same time.
  int raw = 0;
  bool ended = ended_by(child, deadline, raw);
  // The group is killed even when the child has ended but a stream is open, since a program it
  // started can still hold the pipe.
  if (open_streams > 0 || !ended) ::kill(-child, SIGKILL);
  if (!ended) ::waitpid(child, &raw, 0);
  note_ended(child);
  for (auto& stream : streams) {
    if (stream.fd >= 0) ::close(stream.fd);
  }
  finished.status = exit_status(raw, finished.signal);
  return finished;
}

}  // namespace

int wait_until(pid_t child, std::chrono::steady_clock::time_point deadline) {
  int raw = 0;
  if (ended_by(child, deadline, raw)) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ::kill(child, SIGKILL);
  ::waitpid(child, &raw, 0);
  return -1;
}

// Fractions count: 0.25 seconds becomes 250000 microseconds.
int wait_for_child(pid_t child, double seconds) {
  return wait_until(child, std::chrono::steady_clock::now() +
                               std::chrono::microseconds(static_cast<long>(seconds * 1e6)));
}

Finished run_program(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& input, int seconds) {
  return run_child(program, arguments, directory, input, seconds, nullptr);
}

Finished run_program_as(const Identity& identity, const std::string& program,
                        const std::vector<std::string>& arguments, const std::string& directory,
                        int seconds) {
  return run_child(program, arguments, directory, "", seconds, &identity);
}

bool program_is_windows_build() { return TAVOK_PROGRAM_IS_WINDOWS_BUILD != 0; }

std::string host_path(const std::string& path) {
  if (!program_is_windows_build()) return path;
  // Only the first letter of the variable is used. With it unset, /tmp/tv1 becomes Z:\tmp\tv1 for
  // the Windows build.
  const char* drive = std::getenv("TAVOK_TEST_DRIVE");
  std::string named =
      std::string(1, static_cast<char>(std::toupper(drive != nullptr ? *drive : 'z'))) + ":" + path;
  std::replace(named.begin(), named.end(), '/', '\\');
  return named;
}

Finished run_tavok(const std::vector<std::string>& arguments, const std::string& directory) {
  return run_program(TAVOK_BINARY, arguments, directory);
}

TerminalSession run_on_terminal(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& directory, const TerminalScript& script) {
  const std::string& wait_for = script.wait_for;
  const std::string& keys = script.keys;
  const std::string& early_keys = script.early_keys;
  int master = -1;
  int slave = -1;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty");
  }
  // Read before the fork, while the program cannot have changed anything. The parent keeps the
  // slave open to the end, so the modes can be read again after the program has gone.
  struct termios before {};
  ::tcgetattr(slave, &before);
  std::vector<char*> argv = argument_vector(program, arguments);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    if (script.input_from_null) {
      int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
    } else {
      ::dup2(slave, STDIN_FILENO);
    }
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (!early_keys.empty() && ::write(master, early_keys.data(), early_keys.size()) < 0) {
  }

  TerminalSession session;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(script.seconds);
  // A step with nothing to do counts as done from the start; with an empty text to wait for, the
  // delay runs from here too.
  bool keys_sent = keys.empty();
  bool seen = wait_for.empty();
  bool signal_sent = script.signal_when_seen == 0;
  auto seen_at = std::chrono::steady_clock::now();
  int raw_status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    struct pollfd terminal = {master, POLLIN, 0};
    if (::poll(&terminal, 1, 20) > 0) {
      char buffer[4096];
      ssize_t count = ::read(master, buffer, sizeof buffer);
      if (count > 0) session.screen.append(buffer, count);
    }
    // Searches the whole text so far, since one read may end in the middle of the awaited words.
    if (!seen && session.screen.find(wait_for) != std::string::npos) {
      seen = true;
      seen_at = std::chrono::steady_clock::now();
    }
    if (seen && !signal_sent &&
        std::chrono::steady_clock::now() - seen_at >= std::chrono::milliseconds(script.delay_ms)) {
      ::kill(child, script.signal_when_seen);
      signal_sent = true;
    }
    if (seen && !keys_sent &&
        std::chrono::steady_clock::now() - seen_at >= std::chrono::milliseconds(script.delay_ms)) {
      if (::write(master, keys.data(), keys.size()) < 0) {
      }
      keys_sent = true;
    }
    if (::waitpid(child, &raw_status, WNOHANG) == child) {
      ended = true;
      break;
    }
  }
  if (!ended) {
    ::kill(-child, SIGKILL);  // its session's group: the program and what it started
    ::waitpid(child, &raw_status, 0);
  } else {
    int signal_number = 0;
    session.status = exit_status(raw_status, signal_number);
  }
  // Whatever is still in the terminal's queue.
  int flags = ::fcntl(master, F_GETFL);
  ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
  // The slave is still open here, so a blocking read would wait without end once the queue is
  // empty; non-blocking, it fails and the loop stops.
  drain(master, session.screen);

  struct termios after {};
  ::tcgetattr(slave, &after);
  session.modes_restored = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag &&
                           before.c_oflag == after.c_oflag &&
                           std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
  ::close(slave);
  ::close(master);
  return session;
}
