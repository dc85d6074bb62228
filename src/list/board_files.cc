#include "list/board_files.h"

#include "files/text_file.h"
#include "platform/platform.h"

std::string board_path() {
  char drive = platform::current_drive();
  return platform::host_path(drive, platform::current_directory(drive).value);
}

bool board_has(const char* name) {
  try {
    open_file(file_channel, name, FileMode::for_reading);
  } catch (const Failure& failure) {
    if (failure.number == failure::file_not_found) return false;
    throw;
  }
  close_file(file_channel);
  return true;
}

std::string bytes_of(const char* name) {
  open_file(file_channel, name, FileMode::for_reading);
  std::string bytes = read_remaining_bytes(file_channel);
  close_file(file_channel);
  return bytes;
}

void replace(const char* name, std::string_view bytes) {
  open_file(file_channel, name, FileMode::for_replacing);
  write_bytes(file_channel, bytes);
  close_file(file_channel);
}
