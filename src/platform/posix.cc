// The POSIX host: Linux and other Unix-like systems.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"
#include "shared/palette.h"

namespace platform {
namespace {

bool input_console = false;
bool output_console = false;
struct sigaction noted_interrupt {};
struct sigaction noted_broken_pipe {};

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
    case ENOENT: return Refusal::not_found;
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
    case ELOOP: return Refusal::untrusted_link;  // a link in place of a name opened as a file
    default: return Refusal::other;
  }
}

namespace {

// Calls a system call again for as long as a signal interrupts it: EINTR never becomes a
// refusal. Every call that can return EINTR goes through here, except close, which must not
// be repeated (the descriptor is gone on Linux even when close was interrupted).
template <typename Call>
auto retrying(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

Refusal refusal_unless(int status) {
  return status == 0 ? Refusal::none : refusal_of_host_error(errno);
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  return retrying([&] { return ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
}

int stat_retrying(const std::string& path, struct stat& status, bool follow = true) {
  return retrying(
      [&] { return follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status); });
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

// The directory part of a path, with its trailing slash ("/" for the root, "" for none).
std::string directory_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Opens an existing file with its last component not followed and without waiting on a FIFO,
// then refuses what is no file to read or write: a directory, a FIFO, a socket.
Result<OpenFile> open_existing(const std::string& path, int access) {
  int descriptor = open_retrying(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) {
    // Opening a FIFO for writing with no reader, or a socket, says ENXIO.
    if (errno == ENXIO) {
      struct stat status {};
      if (stat_retrying(path, status, false) == 0 &&
          (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))) {
        return {{}, Refusal::not_a_file};
      }
      errno = ENXIO;
    }
    return {{}, refusal_of_host_error(errno)};
  }
  struct stat status {};
  Refusal refusal = Refusal::none;
  if (retrying([&] { return ::fstat(descriptor, &status); }) != 0) {
    refusal = refusal_of_host_error(errno);
  } else if (S_ISDIR(status.st_mode)) {
    refusal = Refusal::is_directory;
  } else if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    refusal = Refusal::not_a_file;
  } else if (S_ISCHR(status.st_mode)) {
    // Reads and writes wait as they always do: a terminal or a port is read one key at a time.
    // (On a plain file the flag changes nothing.)
    int flags = retrying([&] { return ::fcntl(descriptor, F_GETFL); });
    if (flags == -1 ||
        retrying([&] { return ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK); }) == -1) {
      refusal = refusal_of_host_error(errno);
    }
  }
  if (refusal != Refusal::none) {
    ::close(descriptor);
    return {{}, refusal};
  }
  return {OpenFile{descriptor, S_ISCHR(status.st_mode),
                   S_ISREG(status.st_mode) && status.st_nlink <= 1},
          Refusal::none};
}

// The host's name, as it may stand in a file name.
std::string host_name_for_files() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  std::string safe;
  for (const char* c = name; *c != '\0'; ++c) {
    bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                 *c == '-' || *c == '.';
    safe += plain ? *c : '_';
  }
  return safe;
}

// The new files of a replacement are ".tavok-PID-SERIAL@HOST.tmp".
constexpr std::string_view temporary_prefix = ".tavok-";

std::string temporary_suffix() { return "@" + host_name_for_files() + ".tmp"; }

// Removes the new files that killed runs of this user on this host left in a directory: over
// a minute old, and their process gone. A live run never holds one for that long.
void remove_stale_temporaries(const std::string& directory, const std::string& suffix) {
  DIR* listing = nullptr;
  if (retrying([&] {
        return (listing = ::opendir(directory.empty() ? "." : directory.c_str())) ? 0 : -1;
      }) != 0) {
    return;
  }
  std::time_t now = std::time(nullptr);
  while (const struct dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name.size() <= temporary_prefix.size() + suffix.size() ||
        name.substr(0, temporary_prefix.size()) != temporary_prefix ||
        name.substr(name.size() - suffix.size()) != suffix) {
      continue;
    }
    std::string_view middle = name.substr(temporary_prefix.size());
    long pid = std::strtol(std::string(middle.substr(0, middle.find('-'))).c_str(), nullptr, 10);
    struct stat status {};
    if (retrying([&] {
          return ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
      continue;
    }
    bool stale = S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                 status.st_mtime + 60 < now && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
                 errno == ESRCH;
    if (stale) ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

// Gives the new file the owner (or at least the group), permission bits and access list of
// the file it replaces, as far as the host lets this user.
void copy_ownership(int descriptor, const std::string& model, const struct stat& status) {
  struct stat made {};
  bool known = retrying([&] { return ::fstat(descriptor, &made); }) == 0;
  if (!known || made.st_uid != status.st_uid || made.st_gid != status.st_gid) {
    if (retrying([&] { return ::fchown(descriptor, status.st_uid, status.st_gid); }) != 0) {
      if (retrying([&] { return ::fchown(descriptor, static_cast<uid_t>(-1), status.st_gid); })) {
      }
    }
  }
  if (!known || (made.st_mode & 07777) != (status.st_mode & 0777)) {
    retrying([&] { return ::fchmod(descriptor, status.st_mode & 0777); });
  }
  char access_list[4096];
  ssize_t size = retrying([&] {
    return ::getxattr(model.c_str(), "system.posix_acl_access", access_list, sizeof access_list);
  });
  if (size > 0) {
    retrying([&] {
      return ::fsetxattr(descriptor, "system.posix_acl_access", access_list,
                         static_cast<std::size_t>(size), 0);
    });
  }
}

}  // namespace

std::string command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

void begin_run() {
  // A standard stream that was closed gets the null device, so that no file the run opens can
  // take its number and receive what is meant for the stream.
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (::fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
      int null = open_retrying("/dev/null", O_RDWR);
      if (null >= 0 && null != stream) {
        ::dup2(null, stream);
        ::close(null);
      }
    }
  }
  input_console = ::isatty(STDIN_FILENO) == 1;
  output_console = ::isatty(STDOUT_FILENO) == 1;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &noted_interrupt);
  ::sigaction(SIGPIPE, &ignore, &noted_broken_pipe);
}

bool input_is_console() { return input_console; }

bool output_is_console() { return output_console; }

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

void end_process(int status) {
  ::sigaction(SIGINT, &noted_interrupt, nullptr);
  ::sigaction(SIGPIPE, &noted_broken_pipe, nullptr);
  std::exit(status);
}

void hold_ending_signals() {
  if (held_count++ > 0) return;
  sigset_t held = holdable_signals();
  ::sigprocmask(SIG_BLOCK, &held, &mask_before_holding);
}

void release_ending_signals() {
  if (held_count == 0 || --held_count > 0) return;
  ::sigprocmask(SIG_SETMASK, &mask_before_holding, nullptr);
}

// There is one drive, C:, and its root is the root directory.
char current_drive() { return 'C'; }

bool drive_exists(char drive) { return drive == 'C'; }

Result<std::vector<std::string>> current_directory(char) {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno == EINTR) continue;
    if (errno != ERANGE) {
      Refusal refusal = refusal_of_host_error(errno);
      return {{}, refusal == Refusal::not_found ? Refusal::path_not_found : refusal};
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return {split_host_directory(buffer).components, Refusal::none};
}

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
  std::string path;
  for (const std::string& component : components)
    path += "/" + component;
  return path;
}

Result<EntryKind> entry_kind(const std::string& path) {
  struct stat status {};
  if (stat_retrying(path, status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {EntryKind::missing, Refusal::none};
    return {EntryKind::missing, refusal_of_host_error(errno)};
  }
  if (S_ISDIR(status.st_mode)) return {EntryKind::directory, Refusal::none};
  if (S_ISREG(status.st_mode)) return {EntryKind::file, Refusal::none};
  return {EntryKind::other, Refusal::none};
}

Result<Entry> look_up(const std::string& directory, const std::string& name) {
  std::string path = directory.back() == '/' ? directory + name : directory + "/" + name;
  struct stat found {};
  if (stat_retrying(path, found, false) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return {{}, refusal_of_host_error(errno)};
  }
  Entry entry{name, EntryKind::other, S_ISLNK(found.st_mode)};
  if (entry.is_link && stat_retrying(path, found) != 0) {
    entry.kind = EntryKind::missing;  // a link that leads nowhere
    return {entry, Refusal::none};
  }
  if (S_ISDIR(found.st_mode)) entry.kind = EntryKind::directory;
  if (S_ISREG(found.st_mode)) entry.kind = EntryKind::file;
  return {entry, Refusal::none};
}

Result<std::string> follow_trusted_link(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat link {};
    if (stat_retrying(current, link, false) != 0) {
      if (errno == ENOENT) return {current, Refusal::none};  // it is still to be made
      return {current, refusal_of_host_error(errno)};
    }
    if (!S_ISLNK(link.st_mode)) return {current, Refusal::none};
    std::string directory = directory_of(current);
    struct stat holder {};
    if (stat_retrying(directory.empty() ? "." : directory, holder) != 0) {
      return {current, refusal_of_host_error(errno)};
    }
    if (link.st_uid != ::geteuid() && link.st_uid != holder.st_uid) {
      return {current, Refusal::untrusted_link};
    }
    std::string target(4096, '\0');
    ssize_t length = retrying([&] { return ::readlink(current.c_str(), target.data(), 4096); });
    if (length < 0) return {current, refusal_of_host_error(errno)};
    target.resize(static_cast<std::size_t>(length));
    current = target.front() == '/' ? target : directory + target;
  }
  return {current, Refusal::untrusted_link};
}

Result<std::vector<std::string>> directory_entries(const std::string& path) {
  Result<std::vector<std::string>> names;
  for (int attempt = 0; attempt < 10; ++attempt) {
    names.value.clear();
    DIR* directory = nullptr;
    if (retrying([&] { return (directory = ::opendir(path.c_str())) ? 0 : -1; }) != 0) {
      return {{}, refusal_of_host_error(errno)};
    }
    int error = 0;
    while (true) {
      errno = 0;
      const struct dirent* entry = ::readdir(directory);
      if (entry == nullptr) {
        error = errno;
        break;
      }
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.value.push_back(std::move(name));
    }
    ::closedir(directory);
    if (error == EINTR) continue;  // read the directory again from its start
    names.refusal = refusal_of_host_error(error);
    return names;
  }
  names.refusal = Refusal::io_error;
  return names;
}

Result<OpenFile> open_for_reading(const std::string& path) { return open_existing(path, O_RDONLY); }

Result<OpenFile> open_for_writing(const std::string& path) { return open_existing(path, O_WRONLY); }

Result<Temporary> create_temporary_beside(const std::string& target) {
  static unsigned serial = 0;
  static const std::string suffix = temporary_suffix();
  struct stat model {};
  bool has_model = stat_retrying(target, model) == 0 && S_ISREG(model.st_mode);
  std::string directory = directory_of(target);
  // Once a run for each directory: the position and display files often share one.
  static std::vector<std::string> swept;
  if (std::find(swept.begin(), swept.end(), directory) == swept.end()) {
    remove_stale_temporaries(directory, suffix);
    swept.push_back(directory);
  }
  Result<Temporary> made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    static const pid_t process = ::getpid();
    made.value.path = directory + std::string(temporary_prefix) + std::to_string(process) + "-" +
                      std::to_string(++serial) + suffix;
    int descriptor = open_retrying(made.value.path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0 && errno == EEXIST) continue;
    if (descriptor < 0) {
      made.refusal = refusal_of_host_error(errno);
      return made;
    }
    if (has_model) copy_ownership(descriptor, target, model);
    made.value.handle = descriptor;
    return made;
  }
  made.refusal = Refusal::other;
  return made;
}

std::string reserved_device(const std::string&) { return std::string(); }

bool restore_interrupted_replacement(const std::string&, const std::string&) {
  return false;  // rename() has always replaced a file here in one step
}

Refusal create_empty(const std::string& path) {
  int descriptor = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (descriptor < 0) return errno == EEXIST ? Refusal::none : refusal_of_host_error(errno);
  return close_handle(descriptor);
}

std::string port_path(bool serial, int number) {
  return (serial ? "/dev/ttyS" : "/dev/lp") + std::to_string(number - 1);
}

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
  return refusal_unless(
      retrying([&] { return ::ftruncate(static_cast<int>(handle), static_cast<off_t>(length)); }));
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

Refusal replace_file(const std::string& source, const std::string& target) {
  return refusal_unless(retrying([&] { return ::rename(source.c_str(), target.c_str()); }));
}

Refusal remove_file(const std::string& path) {
  return refusal_unless(retrying([&] { return ::unlink(path.c_str()); }));
}

Refusal change_directory(const std::string& path) {
  return refusal_unless(retrying([&] { return ::chdir(path.c_str()); }));
}

Refusal make_directory(const std::string& path) {
  if (retrying([&] { return ::mkdir(path.c_str(), 0777); }) == 0 || errno == EEXIST) {
    return Refusal::none;
  }
  return refusal_of_host_error(errno);
}

bool directory_takes_new_files(const std::string& path) {
  return ::access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
