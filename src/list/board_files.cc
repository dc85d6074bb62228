/*
 * Finds the board in the current directory, and tests for, reads or replaces its files whole. The
 * functions that open files share file_channel, each closing it again before a normal return, so
 * they run one after another. None of them checks for the hold, so a command that changes files
 * has to call hold_board first.
 */
#include "list/board_files.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "files/refusals.h"
#include "files/text_file.h"
#include "list/list_output.h"
#include "platform/platform.h"

std::string board_path() {
  char drive = platform::current_drive();
  return platform::host_path(drive, platform::current_directory(drive).value);
}

bool hold_board() {
  std::string board = board_path();
  platform::Result<platform::Handle> hold = platform::hold_directory(board, hold_wait_seconds);
  if (hold.refusal == platform::Refusal::sharing_conflict) {
    char seconds[16];
    // Gives 5 as "5", where std::to_string would give "5.000000".
    std::snprintf(seconds, sizeof seconds, "%g", hold_wait_seconds);
    complain(board + ": another tavok-list is changing this board, and still was after " + seconds +
             " seconds; nothing was changed; run this again once it has ended");
    return false;
  }
  value_or_raise(std::move(hold), FileActivity::looking_up, Site::current(), board);
  return true;  // the hold ends with the run
}

bool board_has(const char* name) {
  try {
    open_file(file_channel, name, FileMode::for_reading);
  } catch (const Failure& failure) {
    // Other failures go on to the caller, so that a file that cannot be opened is not taken for an
    // absent one.
    if (failure.number == failure::file_not_found) return false;
    throw;
  }
  close_file(file_channel);
  return true;
}

std::string bytes_of(const char* name) {
  open_file(file_channel, name, FileMode::for_reading);
  std::optional<platform::FileState> state = state_of_file(file_channel);
  bool too_large = state && state->size > largest_file_read_whole;
  std::string bytes;
  for (std::string_view block = too_large ? std::string_view() : read_next_bytes(file_channel);
       !block.empty(); block = read_next_bytes(file_channel)) {
    // Tested before the block is added, so the text never outgrows the limit: exactly 64 MiB
    // passes, one byte more does not.
    too_large = bytes.size() + block.size() > largest_file_read_whole;  // grown since, or a device
    if (too_large) break;
    bytes += block;
  }
  close_file(file_channel);
  if (too_large) {
    raise_failure(failure::out_of_string_space, Site::current(), name,
                  "it holds more than " + std::to_string(largest_file_read_whole >> 20) +
                      " MiB, far past any board's list: see what it holds with tavok-list "
                      "check, and mend or replace it first; nothing was changed");
  }
  return bytes;
}

void replace(const char* name, std::string_view bytes) {
  open_file(file_channel, name, FileMode::for_replacing);
  write_bytes(file_channel, bytes);
  // A new file takes the old one's place only here, so the replacement is not done until this
  // returns.
  close_file(file_channel);
}
