#include "view/screens.h"

#include "display/box.h"
#include "view/cp437.h"

namespace {

constexpr int default_foreground = 7;
constexpr int default_background = 0;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

std::vector<Screen> screens_of(std::string_view display) {
  std::vector<Screen> screens(1);
  screens.back().lines.emplace_back();
  int foreground = default_foreground;
  int background = default_background;
  std::size_t next = 0;
  while (next < display.size()) {
    std::string_view rest = display.substr(next);
    if (rest.substr(0, box::screen_code.size()) == box::screen_code) {
      Screen& current = screens.back();
      if (current.lines.size() > 1 || !current.lines.back().empty()) {
        screens.emplace_back();
        screens.back().lines.emplace_back();
      }
      next += box::screen_code.size();
      continue;
    }
    if (rest.substr(0, box::line_end.size()) == box::line_end) {
      screens.back().lines.emplace_back();
      next += box::line_end.size();
      continue;
    }
    if (rest[0] == box::pipe && rest.size() >= box::pipe_code_length && is_digit(rest[1]) &&
        is_digit(rest[2])) {
      int code = (rest[1] - '0') * 10 + (rest[2] - '0');
      if (code <= 23) {
        if (code < 16) {
          foreground = code;
        } else {
          background = code - 16;
        }
        next += box::pipe_code_length;
        continue;
      }
    }
    if (rest[0] == box::caret && rest.size() >= box::caret_code_length) {
      next += box::caret_code_length;
      continue;
    }
    screens.back().lines.back().push_back(
        {cp437_character(static_cast<unsigned char>(rest[0])), foreground, background});
    ++next;
  }
  // A display file's last line end leaves an empty line after it: it is no line of the screen.
  for (Screen& screen : screens) {
    if (screen.lines.size() > 1 && screen.lines.back().empty()) screen.lines.pop_back();
  }
  return screens;
}
