// The POSIX host: Linux and other Unix-like systems. The process, its console and its open
// files live here; names and directories in posix_files.cc.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#if defined(__GLIBC__) && !defined(__clang__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#include <sys/platform/x86.h>
#endif
#endif

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix_host.h"
#include "shared/palette.h"

namespace platform {
namespace {

// The terminal's settings while the key wait has it in raw mode, for the signal handler.
struct termios waiting_terminal {};
volatile sig_atomic_t terminal_is_raw = 0;

// A terminal opened as a file, and its modes before its output processing was turned off.
int unaltered_terminal = -1;
struct termios unaltered_terminal_modes {};

// The catchable signals whose default action ends the process. The key wait restores the
// terminal before any of them ends it; replacing a file holds back those that another process
// can send, so that no run dies between creating its new file and renaming or removing it.
struct EndingSignal {
  int number;
  bool can_be_held;  ///< False for the faults that the process raises itself.
};

// clang-format off
const EndingSignal ending_signals[] = {
    {SIGHUP, true},    {SIGQUIT, true},   {SIGTERM, true},   {SIGUSR1, true},
    {SIGUSR2, true},   {SIGALRM, true},   {SIGVTALRM, true}, {SIGPROF, true},
    {SIGXCPU, true},   {SIGXFSZ, true},   {SIGIO, true},     {SIGSYS, true},
    {SIGTRAP, true},   {SIGABRT, true},
#ifdef SIGPWR
    {SIGPWR, true},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, true},
#endif
    {SIGSEGV, false},  {SIGBUS, false},   {SIGILL, false},   {SIGFPE, false},
};
// clang-format on

// The set of ending signals that can be held, the real-time ones included.
sigset_t holdable_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const EndingSignal& signal : ending_signals) {
    if (signal.can_be_held) sigaddset(&set, signal.number);
  }
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
    sigaddset(&set, number);
#endif
  return set;
}

int held_count = 0;
sigset_t mask_before_holding;

}  // namespace

Refusal refusal_of_host_error(int error) {
  switch (error) {
    case 0: return Refusal::none;
    case ENOENT:
    case ESTALE: return Refusal::not_found;  // a network file system's file that is gone
    case ENOTDIR: return Refusal::path_not_found;
    case EACCES:
    case EPERM: return Refusal::access_denied;
    case EISDIR: return Refusal::is_directory;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return Refusal::sharing_conflict;
    case EROFS: return Refusal::read_only_media;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Refusal::no_space;
    case EMFILE:
    case ENFILE: return Refusal::too_many_open;
    case EIO: return Refusal::io_error;
    case ENAMETOOLONG: return Refusal::name_too_long;
    case ENXIO:
    case ENODEV: return Refusal::no_device;
    case ETIMEDOUT: return Refusal::device_timeout;
    case ELOOP: return Refusal::too_many_links;
    case EPIPE: return Refusal::reader_gone;
    default: return Refusal::other;
  }
}

namespace {

using posix::retrying;

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  return retrying([&] { return ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
}

void write_all(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = retrying([&] { return ::write(descriptor, bytes, size); });
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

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

namespace posix {

Refusal refusal_unless(int status) {
  return status == 0 ? Refusal::none : refusal_of_host_error(errno);
}

}  // namespace posix

std::string command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

ClosedStreams open_closed_standard_streams() {
  // A standard stream that was closed gets the null device, so that no file the program opens
  // can take its number and receive what is meant for the stream.
  ClosedStreams closed;
  bool* noted[] = {&closed.input, &closed.output, &closed.error};
  // One look at all three: a descriptor that is not open comes back marked POLLNVAL.
  struct pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  bool looked = retrying([&] { return ::poll(streams, 3, 0); }) >= 0;
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    bool is_closed = looked ? (streams[stream].revents & POLLNVAL) != 0
                            : ::fcntl(stream, F_GETFD) == -1 && errno == EBADF;
    if (is_closed) {
      *noted[stream] = true;
      int null = open_retrying("/dev/null", O_RDWR);
      if (null >= 0 && null != stream) {
        ::dup2(null, stream);
        ::close(null);
      }
    }
  }
  return closed;
}

void begin_run() {
  open_closed_standard_streams();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

// Asked once, when first needed: most runs never write to the console.
bool input_is_console() {
  static const bool console = ::isatty(STDIN_FILENO) == 1;
  return console;
}

bool output_is_console() {
  static const bool console = ::isatty(STDOUT_FILENO) == 1;
  return console;
}

void write_output(std::string_view bytes) { write_all(STDOUT_FILENO, bytes.data(), bytes.size()); }

void write_diagnostic(std::string_view line) { write_all(STDERR_FILENO, line.data(), line.size()); }

void set_console_colour(int foreground, int background) {
  write_output(sgr_of_colours(foreground, background));
}

void finish_console_colours() { write_output("\x1b[0m"); }

void wait_for_key(int pause_milliseconds) {
  bool terminal = ::tcgetattr(STDIN_FILENO, &waiting_terminal) == 0;
  if (terminal) {
    struct sigaction restore_first {};
    restore_first.sa_handler = end_by_signal;
    sigemptyset(&restore_first.sa_mask);
    for (const EndingSignal& signal : ending_signals)
      ::sigaction(signal.number, &restore_first, nullptr);
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
      ::sigaction(number, &restore_first, nullptr);
#endif
    struct termios raw = waiting_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_is_raw = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  struct timespec pause {};
  pause.tv_sec = pause_milliseconds / 1000;
  pause.tv_nsec = static_cast<long>(pause_milliseconds % 1000) * 1000000L;
  retrying([&] { return ::nanosleep(&pause, &pause); });
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  retrying([&] { return ::read(STDIN_FILENO, &key, 1); });
  restore_terminal();
}

namespace {

// The fields of a line of /etc/passwd or /etc/group.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1) {
    fields.push_back(line.substr(start, colon - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The lines of a small system file (/etc/passwd, /etc/group), or none where it cannot be read.
// Read with the host's own calls: the C++ streams would add their start-up to every run.
std::vector<std::string> lines_of_system_file(const char* path) {
  std::vector<std::string> lines;
  int descriptor = retrying([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
  if (descriptor < 0) return lines;
  std::string bytes;
  char block[4096];
  for (ssize_t got; (got = retrying([&] { return ::read(descriptor, block, sizeof block); })) > 0;)
    bytes.append(block, static_cast<std::size_t>(got));
  ::close(descriptor);
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(bytes.substr(start, end - start));
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// A user's primary group and the groups that list the user as a member, as the host's own
// files give them (read directly: a statically linked program has no name service modules).
// A user without an entry has `fallback` as its one group.
std::vector<gid_t> groups_of(uid_t user, gid_t fallback) {
  std::vector<gid_t> groups{fallback};
  std::string name;
  for (const std::string& line : lines_of_system_file("/etc/passwd")) {
    std::vector<std::string> fields = fields_of(line);
    if (fields.size() >= 4 && fields[2] == std::to_string(user)) {
      name = fields[0];
      groups[0] = static_cast<gid_t>(std::strtoul(fields[3].c_str(), nullptr, 10));
      break;
    }
  }
  if (name.empty()) return groups;
  for (const std::string& line : lines_of_system_file("/etc/group")) {
    std::vector<std::string> fields = fields_of(line);
    if (fields.size() < 4) continue;
    std::string members = "," + fields[3] + ",";
    if (members.find("," + name + ",") != std::string::npos) {
      groups.push_back(static_cast<gid_t>(std::strtoul(fields[2].c_str(), nullptr, 10)));
    }
  }
  return groups;
}

}  // namespace

Refusal act_as_owner_of_current_directory() {
  if (::geteuid() != 0) return Refusal::none;
  struct stat here {};
  if (retrying([&] { return ::stat(".", &here); }) != 0) return refusal_of_host_error(errno);
  if (here.st_uid == 0) return Refusal::none;  // a board of root's own
  std::vector<gid_t> groups = groups_of(here.st_uid, here.st_gid);
  gid_t group = groups.front();
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 ||
      ::setuid(here.st_uid) != 0) {
    return Refusal::access_denied;
  }
  // For good: root cannot be taken back.
  bool for_good = ::setuid(0) != 0 && ::getuid() == here.st_uid && ::geteuid() == here.st_uid &&
                  ::getgid() == group && ::getegid() == group;
  return for_good ? Refusal::none : Refusal::access_denied;
}

void end_process(int status) { std::exit(status); }

void hold_ending_signals() {
  if (held_count++ > 0) return;
  static const sigset_t held = holdable_signals();
  ::sigprocmask(SIG_BLOCK, &held, &mask_before_holding);
}

void release_ending_signals() {
  if (held_count == 0 || --held_count > 0) return;
  ::sigprocmask(SIG_SETMASK, &mask_before_holding, nullptr);
}

// There is one drive, C:, and its root is the root directory.
char current_drive() { return 'C'; }

bool drive_exists(char drive) { return drive == 'C'; }

HostDirectory split_host_directory(const std::string& path) {
  HostDirectory split;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) split.components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return split;
}

// Names are bytes on this host, as they are to a DOS program.
std::string dos_form_of(const std::string& host_name) { return host_name; }

std::string host_form_of(const std::string& dos_name) { return dos_name; }

std::string host_path(char, const std::vector<std::string>& components) {
  if (components.empty()) return "/";
  std::size_t length = 0;
  for (const std::string& component : components)
    length += 1 + component.size();
  std::string path;
  path.reserve(length);
  for (const std::string& component : components) {
    path += '/';
    path += component;
  }
  return path;
}

std::string port_path(bool serial, int number) { return posix::port_device(serial, number); }

Handle standard_handle(bool output) { return output ? STDOUT_FILENO : STDIN_FILENO; }

bool is_character_device(Handle handle) {
  struct stat status {};
  return retrying([&] { return ::fstat(static_cast<int>(handle), &status); }) == 0 &&
         S_ISCHR(status.st_mode);
}

Result<std::size_t> read_bytes(Handle handle, char* buffer, std::size_t size) {
  ssize_t count = retrying([&] { return ::read(static_cast<int>(handle), buffer, size); });
  if (count < 0) return {0, refusal_of_host_error(errno)};
  return {static_cast<std::size_t>(count), Refusal::none};
}

Result<std::size_t> write_bytes(Handle handle, const char* bytes, std::size_t size) {
  Result<std::size_t> moved;
  while (moved.value < size) {
    ssize_t count = retrying(
        [&] { return ::write(static_cast<int>(handle), bytes + moved.value, size - moved.value); });
    if (count < 0) {
      moved.refusal = refusal_of_host_error(errno);
      break;
    }
    if (count == 0) break;
    moved.value += static_cast<std::size_t>(count);
  }
  return moved;
}

Refusal cut_to_length(Handle handle, std::uint64_t length) {
  struct stat status {};
  if (retrying([&] { return ::fstat(static_cast<int>(handle), &status); }) != 0) {
    return refusal_of_host_error(errno);
  }
  if (!S_ISREG(status.st_mode)) return Refusal::none;
  return posix::refusal_unless(
      retrying([&] { return ::ftruncate(static_cast<int>(handle), static_cast<off_t>(length)); }));
}

Refusal reserve_length(Handle handle, std::uint64_t length) {
  return refusal_of_host_error(
      posix::reserve_storage(static_cast<int>(handle), static_cast<off_t>(length)));
}

Result<std::uint64_t> pass_over_hole(Handle handle) {
#ifdef SEEK_DATA
  int descriptor = static_cast<int>(handle);
  off_t here = ::lseek(descriptor, 0, SEEK_CUR);
  if (here < 0) return {0, Refusal::none};  // a pipe or device: no holes
  off_t data = ::lseek(descriptor, here, SEEK_DATA);
  if (data < 0 && errno == ENXIO) {
    data = ::lseek(descriptor, 0, SEEK_END);  // nothing but a hole to the end
  } else if (data < 0) {
    return {0, Refusal::none};  // a file system that cannot tell
  }
  if (data < here) return {0, refusal_of_host_error(errno)};
  return {static_cast<std::uint64_t>(data - here), Refusal::none};
#else
  (void)handle;
  return {0, Refusal::none};
#endif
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

Refusal flush_to_storage(Handle handle) {
  if (retrying([&] { return ::fsync(static_cast<int>(handle)); }) == 0) return Refusal::none;
  if (errno == EINVAL) return Refusal::none;  // a pipe or device: nothing to make durable
  return refusal_of_host_error(errno);
}

Refusal close_handle(Handle handle) {
  // After an interrupted close the descriptor is gone on Linux: do not close it again.
  if (::close(static_cast<int>(handle)) != 0 && errno != EINTR) return refusal_of_host_error(errno);
  return Refusal::none;
}

Refusal make_directories(const std::string& path, std::string& refused) {
  // Each directory from the top down, the path itself last.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string directory = path.substr(0, end);
    if (!directory.empty() && directory.back() != '/') {
      Refusal refusal = make_directory(directory);
      if (refusal != Refusal::none) {
        refused = directory;
        return refusal;
      }
    }
    if (end == std::string::npos) return Refusal::none;
  }
}

Refusal write_standard_output(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = retrying([&] { return ::write(STDOUT_FILENO, bytes.data(), bytes.size()); });
    if (written < 0) return refusal_of_host_error(errno);
    if (written == 0) return Refusal::no_space;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return Refusal::none;
}

Refusal close_standard_output() {
  return ::close(STDOUT_FILENO) == 0 || errno == EINTR ? Refusal::none
                                                       : refusal_of_host_error(errno);
}

bool processor_runs_avx2() {
// (glibc's header is C to clang, which builds the fuzz targets; they take the cpuid path.)
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  return CPU_FEATURE_ACTIVE(AVX2);  // from what the C library learnt at start
#elif defined(__x86_64__)
  unsigned eax, ebx, ecx, edx;
  __cpuid(0, eax, ebx, ecx, edx);
  if (eax < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  if (!(ecx & bit_OSXSAVE) || !(ecx & bit_AVX)) return false;
  unsigned saved_low, saved_high;
  __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  if ((saved_low & 0x6) != 0x6) return false;  // the SSE and AVX register states
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_AVX2) != 0;
#else
  return false;
#endif
}

Refusal rewind_to_start(Handle handle) {
  return ::lseek(static_cast<int>(handle), 0, SEEK_SET) == 0 ? Refusal::none
                                                             : refusal_of_host_error(errno);
}

FileState posix::state_of_status(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

Result<FileState> state_of(Handle handle) {
  struct stat status {};
  if (retrying([&] { return ::fstat(static_cast<int>(handle), &status); }) != 0) {
    return {{}, refusal_of_host_error(errno)};
  }
  return {posix::state_of_status(status), Refusal::none};
}

}  // namespace platform
