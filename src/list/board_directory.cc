/*
 * Prepares the process to work inside the board's directory: the optional creation comes first,
 * then the change into it, since a path that does not exist yet cannot be entered. The first
 * refusal ends the work with one message and a false result.
 */
#include "list/board_directory.h"

#include "files/refusals.h"
#include "list/list_output.h"
#include "platform/platform.h"

bool enter_board_directory(const std::string& directory, bool make) {
  if (make) {
    std::string refused;
    // refused receives the path that the host turned down, so the message can name that one.
    platform::Refusal refusal = platform::make_directories(directory, refused);
    if (refusal != platform::Refusal::none) {
      complain(refused + ": cannot make the directory: " +
               cause_of(refusal, FileActivity::creating, refused));
      return false;
    }
  }
  platform::Refusal refusal = platform::change_directory(directory);
  if (refusal != platform::Refusal::none) {
    complain(directory + ": cannot work in it: " +
             (refusal == platform::Refusal::not_found
                  ? "no such directory"
                  : cause_of(refusal, FileActivity::looking_up, directory)) +
             (make ? "" : " (init makes a new board's directory)"));
    return false;
  }
  return true;
}
