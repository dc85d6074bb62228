// The POSIX host's part of the list editor: a directory of the user's own for the copy being
// edited, and the editor the user chose, started without a shell.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

// The variable's value where it is set and not empty.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool owned_by_user(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && status.st_uid == ::geteuid();
}

// The user's home: $HOME where it is the user's own, else the account's (a process that took
// on another user's identity keeps the environment of the one it was).
std::string home_directory() {
  std::string home = variable("HOME");
  if (!home.empty() && owned_by_user(home)) return home;
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : home;
}

// Why the directory is not the user's alone, or empty where it is.
std::string not_private(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(status.st_mode)) return "it is no directory";
  if (status.st_uid != ::geteuid()) {
    return "it belongs to user " + std::to_string(status.st_uid) + ", not to this one";
  }
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return "others may use it (mode " + std::string(mode) + "); make it yours alone: chmod 700 " +
           quoted_path(path);
  }
  return "";
}

// The advice for a directory on the way to the private one that is not safe.
const char* const elsewhere =
    "set XDG_STATE_HOME to a directory of this user's own that no one else may write";

// Why others than the user and root could change what the directory holds (it is not theirs,
// or others may write it and it is not a sticky one of root's), naming it and the fix; or empty.
std::string open_to_others(const std::string& path, const struct stat& status) {
  const std::string swap =
      ", who could put a link to any of this user's files in place of the "
      "copy the editor writes: ";
  if (status.st_uid != ::geteuid() && status.st_uid != 0) {
    return path + " belongs to user " + std::to_string(status.st_uid) + swap + elsewhere;
  }
  bool sticky_of_root = (status.st_mode & S_ISVTX) != 0 && status.st_uid == 0;
  if ((status.st_mode & 022) == 0 || sticky_of_root) return "";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  std::string who = (status.st_mode & 020) != 0 && (status.st_mode & 002) != 0 ? "go"
                    : (status.st_mode & 020) != 0                              ? "g"
                                                                               : "o";
  return path + " may be written by others than its owner (mode " + mode + ")" + swap +
         "make it writable by its owner alone, chmod " + who + "-w " + quoted_path(path) + ", or " +
         elsewhere;
}

// The components of a path, last first.
std::vector<std::string> components_last_first(const std::string& path) {
  std::vector<std::string> names;
  for (std::size_t end = path.size(); end > 0;) {
    std::size_t start = path.rfind('/', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    if (end > start) names.push_back(path.substr(start, end - start));
    end = start == 0 ? 0 : start - 1;
  }
  return names;
}

// Makes each missing directory of the absolute path (the user's alone), after checking every
// directory and link on the way from the root that no other user could change what it leads
// to; why not, naming the directory and the fix, or empty. Nothing is made beyond a directory
// that fails.
std::string make_safe_path(const std::string& path) {
  struct stat status;
  if (::lstat("/", &status) != 0) return std::string("/: ") + std::strerror(errno);
  if (std::string why = open_to_others("/", status); !why.empty()) return why;
  std::vector<std::string> pending = components_last_first(path);
  std::string reached;  // the real path so far, "" for the root
  for (int links = 0; !pending.empty();) {
    std::string name = pending.back();
    pending.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      reached = reached.substr(0, reached.rfind('/') == std::string::npos ? 0 : reached.rfind('/'));
      continue;
    }
    std::string next = reached + "/" + name;
    if (::lstat(next.c_str(), &status) != 0 &&
        (errno != ENOENT || (::mkdir(next.c_str(), 0700) != 0 && errno != EEXIST) ||
         ::lstat(next.c_str(), &status) != 0)) {
      return next + ": cannot make the directory: " + std::strerror(errno) + "; " + elsewhere;
    }
    if (S_ISLNK(status.st_mode)) {
      if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        return next + " is a link of user " + std::to_string(status.st_uid) + "'s; " + elsewhere;
      }
      char target[4096];
      ssize_t length = ::readlink(next.c_str(), target, sizeof target);
      if (length <= 0 || length == sizeof target || ++links > 40) {
        return next + ": a link that leads nowhere this user's files can be; " + elsewhere;
      }
      std::vector<std::string> more = components_last_first(std::string(target, length));
      pending.insert(pending.end(), more.begin(), more.end());
      if (target[0] == '/') reached.clear();
      continue;
    }
    if (!S_ISDIR(status.st_mode)) return next + " is no directory; " + elsewhere;
    if (std::string why = open_to_others(next, status); !why.empty()) return why;
    reached = next;
  }
  return "";
}

bool is_program(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// True when a program of the name is on the search path.
bool on_path(const std::string& name) {
  std::string path = variable("PATH");
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string directory = path.substr(start, end - start);
    if (is_program((directory.empty() ? "." : directory) + "/" + name)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

PrivateDirectory private_directory(const std::string& program) {
  std::string base = variable("XDG_STATE_HOME");
  struct stat status;
  bool others = !base.empty() && ::stat(base.c_str(), &status) == 0 && status.st_uid != ::geteuid();
  if (base.empty() || base[0] != '/' || others) {
    std::string home = home_directory();
    if (home.empty()) return {"", "there is no home directory (HOME is not set)"};
    base = home + "/.local/state";
  }
  std::string path = base + "/" + program;
  if (std::string why = make_safe_path(path); !why.empty()) return {"", why};
  if (std::string why = not_private(path); !why.empty()) {
    return {"", path + " is to hold only this user's files, and " + why};
  }
  return {path, ""};
}

Refusal write_private_file(const std::string& path, std::string_view bytes) {
  // Written whole under a new name, flushed, and renamed into place: a run killed on the way
  // leaves the file as it was, or none.
  std::string fresh = path + ".new";
  if (::unlink(fresh.c_str()) != 0 && errno != ENOENT) return refusal_of_host_error(errno);
  int file = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return refusal_of_host_error(errno);
  Refusal refusal = Refusal::none;
  for (std::size_t done = 0; done < bytes.size() && refusal == Refusal::none;) {
    ssize_t written = ::write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) refusal = refusal_of_host_error(written < 0 ? errno : ENOSPC);
    if (written > 0) done += static_cast<std::size_t>(written);
  }
  if (refusal == Refusal::none && ::fsync(file) != 0) refusal = refusal_of_host_error(errno);
  if (::close(file) != 0 && refusal == Refusal::none) refusal = refusal_of_host_error(errno);
  if (refusal == Refusal::none && ::rename(fresh.c_str(), path.c_str()) != 0) {
    refusal = refusal_of_host_error(errno);
  }
  if (refusal != Refusal::none) ::unlink(fresh.c_str());
  return refusal;
}

Result<std::string> read_private_file(const std::string& path, std::size_t limit) {
  int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return {"", refusal_of_host_error(errno)};
  struct stat status;
  std::string bytes;
  Refusal refusal = Refusal::none;
  if (::fstat(file, &status) != 0) {
    refusal = refusal_of_host_error(errno);
  } else if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    refusal = Refusal::not_a_file;
  }
  char buffer[16384];
  while (refusal == Refusal::none) {
    ssize_t count = ::read(file, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) refusal = refusal_of_host_error(errno);
    if (count <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
    if (bytes.size() > limit) refusal = Refusal::no_space;
  }
  ::close(file);
  return {refusal == Refusal::none ? bytes : "", refusal};
}

EditorCommand editor_command() {
  for (const auto* name : {"VISUAL", "EDITOR"}) {
    std::string command = variable(name);
    if (command.find_first_not_of(" \t\n") != std::string::npos) return {command, name};
  }
  return {on_path("editor") ? "editor" : "vi", ""};
}

std::string remove_files_command(const std::string& one, const std::string& other) {
  return "rm " + quoted_path(one) + " " + quoted_path(other);
}

EditorEnd run_editor(const std::vector<std::string>& words, const std::string& file) {
  std::vector<char*> arguments;
  for (const std::string& word : words)
    arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(const_cast<char*>(file.c_str()));
  arguments.push_back(nullptr);
  // The child tells a failed start through a pipe that a successful one closes.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {false, refusal_of_host_error(errno), -1, 0};
  // As a shell does while a command runs: the keys that interrupt go to the editor alone.
  struct sigaction ignore {
  }, old_interrupt{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_interrupt);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t child = ::fork();
  if (child == 0) {
    ::sigaction(SIGINT, &old_interrupt, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    ::close(report[0]);
    ::execvp(arguments[0], arguments.data());
    int error = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  EditorEnd end;
  if (child < 0) {
    end.refusal = refusal_of_host_error(errno);
  } else {
    ::close(report[1]);
    report[1] = -1;
    int error = 0;
    ssize_t count;
    while ((count = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    end.started = count == 0;
    end.refusal = end.started ? Refusal::none : refusal_of_host_error(error);
    end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    end.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  }
  ::close(report[0]);
  if (report[1] >= 0) ::close(report[1]);
  ::sigaction(SIGINT, &old_interrupt, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return end;
}

}  // namespace platform
