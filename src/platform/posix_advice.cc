// Advice in the words of a POSIX host: commands for sh.

#include <string>

#include "platform/platform.h"

namespace platform {

std::string quoted_path(const std::string& path) {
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
  for (char byte : path)
    quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

std::string make_directory_command(const std::string& path) {
  return "mkdir -p " + quoted_path(path);
}

std::string mend_line_ends_command(const std::string& list) {
  return "tavok-list fix, or sed -i 's/\\r*$/\\r/' " + quoted_path(list);
}

std::string start_position_command(const std::string& position_file) {
  return "printf ' 1 \\r\\n' > " + quoted_path(position_file);
}

std::string make_writable_advice(const std::string&) {
  return "give the board's user write access to it";
}

std::string own_link_advice(const std::string&) {
  return "let the board's user own the link (chown -h)";
}

std::string example_display_path() { return "/bbs/misc/oneliner.ans"; }

std::string example_file_in(const std::string& directory) {
  return directory + (!directory.empty() && directory.back() == '/' ? "" : "/") + "oneliner.ans";
}

}  // namespace platform
