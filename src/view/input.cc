#include "view/input.h"

#include <algorithm>
#include <optional>

#include "platform/platform.h"
#include "view/output.h"

namespace {

std::string mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// What is said of input beyond the cap: `what` it is ("N bytes", or that it gives more).
[[noreturn]] void too_much(const std::string& name, std::size_t held, const std::string& what) {
  throw Failed{
      name + ": " + what + " than the " + mebibytes(most_input_bytes) +
      " that tavok-view shows at once" +
      (held > 0 ? " with the " + std::to_string(held) + " bytes of the files before it" : "") +
      "; give a display file or an ANSI file" + (held > 0 ? ", or fewer files at a time" : "")};
}

// Reads the handle to its end, refusing more than the cap leaves for it.
std::string read_capped(platform::Handle handle, const std::string& name, std::size_t held) {
  std::size_t room = most_input_bytes - std::min(held, most_input_bytes);
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    platform::Result<std::size_t> read = platform::read_bytes(handle, buffer, sizeof buffer);
    if (read.refusal != platform::Refusal::none) {
      throw Failed{name + ": cannot be read: " + reason_of(read.refusal)};
    }
    if (read.value == 0) return bytes;
    if (read.value > room - bytes.size()) too_much(name, held, "it gives more");
    bytes.append(buffer, read.value);
  }
}

// Why the file layer would not open a file to show, and what to give instead.
std::string refused(const std::string& file, const platform::Result<platform::OpenFile>& opened) {
  using platform::Refusal;
  // Where the refusal was met, where that is not the file as named (a link on the way).
  bool elsewhere = !opened.at.empty() && opened.at != file && opened.at != "./" + file;
  std::string where = elsewhere ? " (" + opened.at + ")" : "";
  switch (opened.refusal) {
    case Refusal::is_directory:
      return file + ": a directory; give a display file or an ANSI file in it";
    case Refusal::not_a_file:
      return file + where + ": a FIFO or a socket, not a file; give a display file or an ANSI " +
             "file, or - for standard input";
    default: return file + where + ": " + reason_of(opened.refusal);
  }
}

// True when a device was reached by its own name, not by a link to it.
bool named_itself(const std::string& file, const platform::OpenFile& opened) {
  platform::Result<platform::FileState> opened_state = platform::state_of(opened.handle);
  platform::Result<platform::FileState> named = platform::state_at(file);
  if (named.refusal == platform::Refusal::other) return true;  // a host that cannot look: no links
  return opened_state.refusal == platform::Refusal::none &&
         named.refusal == platform::Refusal::none &&
         named.value.device == opened_state.value.device &&
         named.value.file_number == opened_state.value.file_number;
}

// Closes a file when it goes out of scope.
struct Closing {
  platform::Handle handle;
  ~Closing() { platform::close_handle(handle); }
};

// Refuses an open file that is not to be shown: a link to a device, or a file larger than the
// room left for it.
void check_shown(const std::string& file, const platform::OpenFile& open, std::size_t held) {
  if (open.character_device) {
    if (named_itself(file, open)) return;
    throw Failed{file + ": a link to a device (" + open.path + "); name the device itself, or " +
                 "give - for standard input"};
  }
  platform::Result<platform::FileState> state =
      open.state ? platform::Result<platform::FileState>(*open.state)
                 : platform::state_of(open.handle);
  if (state.refusal == platform::Refusal::none &&
      state.value.size > most_input_bytes - std::min(held, most_input_bytes)) {
    too_much(file, held, std::to_string(state.value.size) + " bytes, more");
  }
}

}  // namespace

std::string bytes_of(const std::string& file, std::size_t held) {
  if (file == "-" && standard_input_was_closed()) {
    throw Failed{"standard input: it is closed; give the file's name, or pipe it in"};
  }
  if (file == "-") return read_capped(platform::standard_handle(false), "standard input", held);
  platform::Result<platform::OpenFile> opened = platform::open_for_reading(file);
  if (opened.refusal != platform::Refusal::none) throw Failed{refused(file, opened)};
  Closing closing{opened.value.handle};
  check_shown(file, opened.value, held);
  return read_capped(opened.value.handle, file, held);
}

namespace {

// Which file a path leads to (its trusted links followed), where it names a file that is there.
std::optional<platform::FileState> identity_of(const std::string& path) {
  platform::Result<platform::OpenFile> opened = platform::open_for_reading(path);
  if (opened.refusal != platform::Refusal::none) return std::nullopt;
  platform::Result<platform::FileState> state = platform::state_of(opened.value.handle);
  platform::close_handle(opened.value.handle);
  if (state.refusal != platform::Refusal::none) return std::nullopt;
  return state.value;
}

}  // namespace

const std::string* input_named_by(const std::string& path, const std::vector<std::string>& files) {
  std::optional<platform::FileState> target = identity_of(path);
  if (!target) return nullptr;
  for (const std::string& file : files) {
    if (file == "-") continue;
    std::optional<platform::FileState> shown = identity_of(file);
    if (shown && shown->device == target->device && shown->file_number == target->file_number) {
      return &file;
    }
  }
  return nullptr;
}
