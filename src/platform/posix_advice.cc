// Advice in the words of a POSIX host: commands for sh.

#include <sys/statvfs.h>

#include <string>

#include "platform/platform.h"

namespace platform {

// Gives the path back bare when sh would read each of its bytes literally, and in single quotes
// otherwise. Bytes outside ASCII match none of the ranges, so a name with accented letters is
// quoted.
std::string quoted_path(const std::string& path) {
  // An empty path counts as not plain and becomes '', which sh still takes as an argument.
  bool plain = !path.empty();
  for (char byte : path) {
    bool safe = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                (byte >= '0' && byte <= '9') ||
                std::string_view("/._-+,:@%").find(byte) != std::string_view::npos;
    plain = plain && safe;
  }
  if (plain) return path;
  // Inside single quotes only the quote itself is special: it ends them, is escaped, and
  // they begin again.
  std::string quoted = "'";
  // For example, it's becomes 'it'\''s'.
  for (char byte : path)
    quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

std::string make_directory_command(const std::string& path) {
  return "mkdir -p " + quoted_path(path);
}

std::string mend_line_ends_command(const std::string& list) {
  // The sed expression replaces whatever run of carriage returns ends a line, even an empty one,
  // with exactly one, so lines that already end in CR LF stay as they are.
  return "tavok-list fix, or sed -i 's/\\r*$/\\r/' " + quoted_path(list);
}

std::string start_position_command(const std::string& position_file) {
  // The doubled backslashes leave \r\n in the command's text, for printf to turn into the two
  // bytes.
  return "printf ' 1 \\r\\n' > " + quoted_path(position_file);
}

std::string make_list_command(const std::string& list, const std::string& entry) {
  return "printf '" + entry + "\\r\\nEnd\\r\\n' > " + quoted_path(list);
}

std::string make_writable_advice(const std::string&) {
  return "give the board's user write access to it";
}

std::string own_link_advice(const std::string&) {
  return "let the board's user own the link (chown -h)";
}

std::string example_display_path() { return "/bbs/misc/oneliner.ans"; }

std::string example_file_in(const std::string& directory) {
  // Both /bbs and /bbs/ give /bbs/oneliner.ans.
  return directory + (!directory.empty() && directory.back() == '/' ? "" : "/") + "oneliner.ans";
}

std::string example_board_directory() { return "/bbs/tavok"; }

std::string change_directory_command(const std::string& directory) {
  return "cd " + quoted_path(directory);
}

std::string manual_of(const std::string& program) { return "man " + program; }

// Returns an empty string when the file system is writable or cannot be queried.
std::string read_only_advice(const std::string& path) {
  // A name that does not exist yet is to be made in its directory.
  struct statvfs system {};
  bool known = ::statvfs(path.c_str(), &system) == 0;
  if (!known) {
    std::size_t separator = path.find_last_of('/');
    // So new.txt is looked up in ".", /new.txt in "/" and /bbs/new.txt in /bbs. Only this one
    // level is tried.
    std::string directory = separator == std::string::npos ? "."
                            : separator == 0               ? "/"
                                                           : path.substr(0, separator);
    known = ::statvfs(directory.c_str(), &system) == 0;
  }
  if (!known || (system.f_flag & ST_RDONLY) == 0) return "";
  return "the file system that holds it is mounted read-only: mount it read-write "
         "(mount -o remount,rw), or keep the file on one that is";
}

}  // namespace platform
