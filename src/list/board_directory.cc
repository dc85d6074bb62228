#include "list/board_directory.h"

#include <vector>

#include "files/refusals.h"
#include "files/text_file.h"
#include "list/list_output.h"
#include "platform/platform.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Makes the deepest directory on the way to `directory` that is there the current one (the
// current one itself where none is); gives the path of what is missing below it, relative to
// it, or the refusal met on the way.
platform::Refusal enter_deepest(const std::string& directory, std::string& missing) {
  std::string there = directory;
  platform::Refusal refusal = platform::change_directory(there);
  while (
      (refusal == platform::Refusal::not_found || refusal == platform::Refusal::path_not_found) &&
      directory_of(there) != there) {
    there = directory_of(there);
    refusal = platform::change_directory(there);
  }
  if (refusal != platform::Refusal::none) return refusal;
  bool below = there != directory && directory.compare(0, there.size(), there) == 0 &&
               (is_separator(there.back()) || is_separator(directory[there.size()]));
  missing = there == directory ? "" : below ? directory.substr(there.size()) : directory;
  while (!missing.empty() && is_separator(missing.front()))
    missing.erase(0, 1);
  return refusal;
}

// The host path of a directory below the current one, from its path relative to it.
std::string below_here(const std::string& relative) {
  char drive = platform::current_drive();
  std::vector<std::string> parts = platform::current_directory(drive).value;
  for (std::size_t start = 0; start < relative.size();) {
    std::size_t end = start;
    while (end < relative.size() && !is_separator(relative[end]))
      ++end;
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return platform::host_path(drive, parts);
}

void cannot_work_in(const std::string& directory, platform::Refusal refusal, bool make) {
  complain(directory + ": cannot work in it: " +
           (refusal == platform::Refusal::not_found
                ? "no such directory"
                : cause_of(refusal, FileActivity::looking_up, directory)) +
           (make ? "" : " (init makes a new board's directory)"));
}

}  // namespace

bool enter_board_directory(const std::string& directory, bool make) {
  std::string missing;
  platform::Refusal refusal = directory.empty() ? platform::Refusal::none
                              : make            ? enter_deepest(directory, missing)
                                                : platform::change_directory(directory);
  if (refusal != platform::Refusal::none) {
    cannot_work_in(directory, refusal, make);
    return false;
  }
  // Whose board this is decides who makes and writes its files: root acts as its user.
  act_as_board_user();
  if (missing.empty()) return true;
  std::string refused;
  const std::string board = below_here(missing);
  refusal = platform::make_directories(board, refused);
  if (refusal != platform::Refusal::none) {
    complain(refused +
             ": cannot make the directory: " + cause_of(refusal, FileActivity::creating, refused));
    return false;
  }
  refusal = platform::change_directory(board);
  if (refusal != platform::Refusal::none) cannot_work_in(directory, refusal, make);
  return refusal == platform::Refusal::none;
}
