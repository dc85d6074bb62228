// The POSIX host: Linux and other Unix-like systems.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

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

Result<Handle> opened(int descriptor) {
  if (descriptor < 0) return {-1, refusal_of_host_error(errno)};
  return {descriptor, Refusal::none};
}

Refusal refusal_unless(int status) {
  return status == 0 ? Refusal::none : refusal_of_host_error(errno);
}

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

std::string command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

void begin_run() {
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
    ::sigaction(SIGTERM, &restore_first, nullptr);
    ::sigaction(SIGHUP, &restore_first, nullptr);
    ::sigaction(SIGQUIT, &restore_first, nullptr);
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
  Result<std::vector<std::string>> components;
  std::size_t start = 0;
  while (start < buffer.size()) {
    std::size_t end = buffer.find('/', start);
    if (end == std::string::npos) end = buffer.size();
    if (end > start) components.value.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

std::string host_path(char, const std::vector<std::string>& components) {
  if (components.empty()) return "/";
  std::string path;
  for (const std::string& component : components)
    path += "/" + component;
  return path;
}

Result<EntryKind> entry_kind(const std::string& path) {
  struct stat status {};
  if (retrying([&] { return ::stat(path.c_str(), &status); }) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {EntryKind::missing, Refusal::none};
    return {EntryKind::missing, refusal_of_host_error(errno)};
  }
  if (S_ISDIR(status.st_mode)) return {EntryKind::directory, Refusal::none};
  if (S_ISREG(status.st_mode)) return {EntryKind::file, Refusal::none};
  return {EntryKind::other, Refusal::none};
}

Result<std::string> entry_spelling(const std::string& directory, const std::string& name) {
  // Names are compared byte for byte: an entry that exists is spelled as asked.
  std::string path = directory + (directory.back() == '/' ? "" : "/") + name;
  Result<EntryKind> kind = entry_kind(path);
  return {kind.value == EntryKind::missing ? std::string() : name, kind.refusal};
}

bool is_replaceable(const std::string& path) {
  struct stat status {};
  // A file that another run is replacing at this moment can show no name at all (it has just
  // lost its last one) or be gone already: putting a new file in its place is still right.
  if (retrying([&] { return ::lstat(path.c_str(), &status); }) != 0) return true;
  return S_ISREG(status.st_mode) && status.st_nlink <= 1;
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

Result<Handle> open_for_reading(const std::string& path) {
  Result<Handle> result = opened(open_retrying(path.c_str(), O_RDONLY));
  struct stat status {};
  if (result.refusal == Refusal::none && ::fstat(static_cast<int>(result.value), &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    ::close(static_cast<int>(result.value));
    return {-1, Refusal::is_directory};
  }
  return result;
}

Result<Handle> open_for_writing(const std::string& path) {
  return opened(open_retrying(path.c_str(), O_WRONLY));
}

Result<Temporary> create_temporary_beside(const std::string& target) {
  static unsigned serial = 0;
  struct stat model_status {};
  bool has_model = retrying([&] { return ::stat(target.c_str(), &model_status); }) == 0;
  std::string directory = target.substr(0, target.rfind('/') + 1);
  Result<Temporary> made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    made.value.path =
        directory + ".tavok-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + "-" +
        std::to_string(static_cast<unsigned long>(std::time(nullptr)) % 100000) + ".tmp";
    int descriptor = open_retrying(made.value.path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0 && errno == EEXIST) continue;
    if (descriptor >= 0 && has_model) {
      // Keep the replaced file's owner and permissions where the host allows it.
      if (retrying([&] {
            return ::fchown(descriptor, model_status.st_uid, model_status.st_gid);
          }) != 0) {
      }
      retrying([&] { return ::fchmod(descriptor, model_status.st_mode & 07777); });
    }
    Result<Handle> handle = opened(descriptor);
    made.value.handle = handle.value;
    made.refusal = handle.refusal;
    return made;
  }
  made.refusal = Refusal::other;
  return made;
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
  return ::fstat(static_cast<int>(handle), &status) == 0 && S_ISCHR(status.st_mode);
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

Refusal truncate_to_zero(Handle handle) {
  struct stat status {};
  if (::fstat(static_cast<int>(handle), &status) != 0) return refusal_of_host_error(errno);
  if (!S_ISREG(status.st_mode)) return Refusal::none;
  return refusal_unless(retrying([&] { return ::ftruncate(static_cast<int>(handle), 0); }));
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
  // The new file's data is on stable storage already: whether the new name reaches it before
  // a power failure or not, the file under the old name is one whole file, the old or the new.
  return refusal_unless(retrying([&] { return ::rename(source.c_str(), target.c_str()); }));
}

Refusal remove_file(const std::string& path) {
  return refusal_unless(retrying([&] { return ::unlink(path.c_str()); }));
}

}  // namespace platform
