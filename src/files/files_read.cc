// The disk files a run has read, by where they lie, and the display file kept open between
// its check and its own open.
#include "files/files_read.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Where the disk files read so far in this process lie: none of them is ever written over as
// another file.
std::vector<std::string> files_read;

// The display file as the check before the run goes on opened it for writing, kept for the
// display's own open (on a network share each open and close is a round trip): only a plain
// file that may be replaced, so that nothing is ever written in place through a handle that
// is older than the position file.
std::string checked_display_path;
std::optional<platform::OpenFile> checked_display;

// The file system and number of an open file: as its open found them, else asked of the
// handle; none where the host cannot tell.
std::optional<platform::FileState> identity_of(const platform::OpenFile& opened) {
  if (opened.state) return opened.state;
  platform::Result<platform::FileState> asked = platform::state_of(opened.handle);
  if (asked.refusal != platform::Refusal::none) return std::nullopt;
  if (asked.value.device == 0 && asked.value.file_number == 0) return std::nullopt;
  return asked.value;
}

// The file system and number of the file that a host path names now; none where there is none
// or the host cannot tell.
std::optional<platform::FileState> identity_at(const std::string& path) {
  // The paths noted lead to the files themselves, so the host may look without opening them.
  platform::Result<platform::FileState> looked = platform::state_at(path);
  if (looked.refusal == platform::Refusal::none) return looked.value;
  if (looked.refusal == platform::Refusal::not_found) return std::nullopt;
  platform::Result<platform::OpenFile> opened = platform::open_for_reading(path);
  if (opened.refusal != platform::Refusal::none) return std::nullopt;
  std::optional<platform::FileState> identity = identity_of(opened.value);
  platform::close_handle(opened.value.handle);
  return identity;
}

}  // namespace

bool any_file_read() { return !files_read.empty(); }

// Two files that are there at once never share a number, and the one held open keeps its
// number meanwhile.
const std::string* file_read_as(const platform::OpenFile& opened) {
  if (opened.character_device || opened.is_pipe) return nullptr;
  std::optional<platform::FileState> held = identity_of(opened);
  if (!held) return nullptr;
  for (const std::string& path : files_read) {
    std::optional<platform::FileState> read = identity_at(path);
    if (read && read->device == held->device && read->file_number == held->file_number) {
      return &path;
    }
  }
  return nullptr;
}

void note_file_read(const platform::OpenFile& opened) {
  if (opened.character_device || opened.is_pipe) return;
  if (std::find(files_read.begin(), files_read.end(), opened.path) == files_read.end()) {
    files_read.push_back(opened.path);
  }
}

[[noreturn]] void refuse_writing_over(const std::string& read, const std::string& path,
                                      const Site& site) {
  std::string what =
      read == path ? "this run reads it" : "it is " + read + ", which this run reads";
  raise_failure(failure::path_file_access_error, site, path,
                what +
                    ", and the display would be written over it; name another file for the "
                    "display, such as " +
                    platform::example_display_path());
}

void drop_checked_display() {
  if (checked_display) platform::close_handle(checked_display->handle);
  checked_display.reset();
}

void keep_checked_display(const std::string& path, const platform::OpenFile& opened) {
  drop_checked_display();
  checked_display_path = path;
  checked_display = opened;
}

platform::Result<platform::OpenFile> open_for_writing_again(const std::string& path) {
  if (checked_display && checked_display_path == path) {
    platform::Result<platform::OpenFile> kept{*checked_display, platform::Refusal::none};
    checked_display.reset();
    return kept;
  }
  return platform::open_for_writing(path);
}
