// The disk files a run has read, by where they lie, and the opens for writing kept for a
// later open of the same file.
#include "files/files_read.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Where the disk files read so far in this process lie: none of them is ever written over as
// another file.
std::vector<std::string> files_read;

// Opens for writing kept for a later open of the same file in the run (on a network share
// each open and close is a round trip), by where the file was found: the display file as its
// check opened it, the position file as it was read. Each is a plain file that may be
// replaced, so that nothing is ever written in place through an open older than the moment.
std::vector<std::pair<std::string, platform::OpenFile>> kept_opens;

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

// Takes the open kept for the file found at `path`, if any.
std::optional<platform::OpenFile> kept_open_of(const std::string& path) {
  for (auto kept = kept_opens.begin(); kept != kept_opens.end(); ++kept) {
    if (kept->first != path) continue;
    platform::OpenFile taken = kept->second;
    kept_opens.erase(kept);
    return taken;
  }
  return std::nullopt;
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

void keep_open(const std::string& path, const platform::OpenFile& opened) {
  if (std::optional<platform::OpenFile> before = kept_open_of(path))
    platform::close_handle(before->handle);
  kept_opens.emplace_back(path, opened);
}

platform::Result<platform::OpenFile> open_for_writing_again(const std::string& path) {
  if (std::optional<platform::OpenFile> kept = kept_open_of(path)) return {*kept};
  return platform::open_for_writing(path);
}

void drop_kept_opens() {
  for (auto& [path, opened] : kept_opens)
    platform::close_handle(opened.handle);
  kept_opens.clear();
}
