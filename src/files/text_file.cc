#include "files/text_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "files/channels.h"
#include "files/host_names.h"
#include "files/refusals.h"
#include "files/replacement.h"

namespace {

// Each drive with its current directory, once asked, while they are kept.
bool directories_kept = false;
std::array<std::optional<Drive>, 26> kept_drives;
// The drive of the last name whose drive was asked of the host and not kept.
Drive last_asked_drive;

// Where the disk files read so far in this process lie: none of them is ever written over as
// another file.
std::vector<std::string> files_read;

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

// The file read in this process that a file held open is now, if any: two files that are
// there at once never share a number, and the one held open keeps its number meanwhile.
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

// Notes where a disk file just opened for reading lies among the files read.
void note_file_read(const platform::OpenFile& opened) {
  if (opened.character_device || opened.is_pipe) return;
  if (std::find(files_read.begin(), files_read.end(), opened.path) == files_read.end()) {
    files_read.push_back(opened.path);
  }
}

// Refuses to write a display over a file that the run has read.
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

// Lets the file on a channel go and frees the channel, removing a replacing file's new file.
void release(int channel) {
  std::unique_ptr<TextFile> file = std::move(file_channels[static_cast<std::size_t>(channel)]);
  let_go(*file);
}

// Frees the channel of a file that a fault let go.
Fault freeing_channel(int channel, Fault fault) {
  if (fault.let_go) file_channels[static_cast<std::size_t>(channel)].reset();
  return fault;
}

// Closes an open channel as close_file does. After a failure of the host the channel is free,
// and a replacing file has left the old file alone.
Fault finish(int channel) {
  TextFile& file = *file_channels[static_cast<std::size_t>(channel)];
  if (file.mode != FileMode::for_reading) return freeing_channel(channel, finish_writing(file));
  platform::Refusal refusal = close_own_handle(file);
  Fault fault;
  if (refusal != platform::Refusal::none) {
    fault = {failure_for(refusal, FileActivity::reading), file.host_path,
             cause_of(refusal, FileActivity::reading, file.host_path), true};
  }
  release(channel);
  return fault;
}

// What a named device is, as the diagnostic line calls it.
std::string device_description(const DeviceRow& device) {
  switch (device.route) {
    case DeviceRoute::standard_input: return "the keyboard (standard input)";
    case DeviceRoute::standard_output: return "the screen (standard output)";
    case DeviceRoute::printer_port: return "a printer port";
    case DeviceRoute::serial_port: return "a serial port";
    case DeviceRoute::unavailable: break;
  }
  return "a device";
}

// Opens one of the named devices; a device is always written in place.
void open_device(TextFile& file, const DeviceRow& device, const Site& site) {
  bool writing = file.mode != FileMode::for_reading;
  if (writing) file.mode = FileMode::for_writing;
  file.character_device = true;
  file.buffer_size = 1;
  if (!(writing ? device.writes : device.reads)) {
    std::string name = std::string(device.name) + ":";
    raise_failure(failure::bad_file_mode, site, name,
                  name + " is " + device_description(device) + ", which can only be " +
                      (writing ? "read" : "written") + "; name a file or a device that can be " +
                      (writing ? "written" : "read") + " there");
  }
  std::string path;
  switch (device.route) {
    case DeviceRoute::standard_input:
    case DeviceRoute::standard_output:
      file.handle = platform::standard_handle(device.route == DeviceRoute::standard_output);
      file.owns_handle = false;
      file.host_path = std::string(device.name) + ":";
      return;
    case DeviceRoute::printer_port:
    case DeviceRoute::serial_port:
      path = platform::port_path(device.route == DeviceRoute::serial_port, device.port);
      break;
    case DeviceRoute::unavailable: raise_failure(failure::device_unavailable, site);
  }
  platform::Result<platform::OpenFile> opened =
      writing ? platform::open_for_writing(path) : platform::open_for_reading(path);
  if (opened.refusal == platform::Refusal::not_found) {
    raise_failure(failure::device_unavailable, site, path,
                  "the host has no such port (" + path + ")");
  }
  file.handle = value_or_raise(opened, FileActivity::opening_device, site, path).handle;
  file.host_path = path;
}

// Opens a device of the host's own by its name; a device is always written in place.
void open_host_device(TextFile& file, const std::string& path, const Site& site) {
  bool writing = file.mode != FileMode::for_reading;
  if (writing) file.mode = FileMode::for_writing;
  file.character_device = true;
  file.buffer_size = 1;
  file.host_path = path;
  file.handle =
      value_or_raise(writing ? platform::open_for_writing(path) : platform::open_for_reading(path),
                     FileActivity::opening_device, site, path)
          .handle;
}

// A run keeps each directory it reached, and its listing, until it ends; a companion that
// goes on looks afresh whenever none of its files is open.
void forget_directories_between_files() {
  if (!directories_kept && std::none_of(file_channels.begin(), file_channels.end(),
                                        [](const auto& open) { return !!open; })) {
    platform::forget_directories();
  }
}

// The drive that a name is on, with its current directory: as kept, or asked of the host.
const Drive& drive_for(const Text& name, const Site& site) {
  const char letter = drive_of(name, platform::current_drive());
  std::optional<Drive>& kept =
      kept_drives[static_cast<std::size_t>(letter - 'A') % kept_drives.size()];
  if (directories_kept && kept && kept->letter == letter) return *kept;
  Drive asked{letter, platform::drive_exists(letter), {}};
  if (asked.exists) {
    asked.current_directory =
        value_or_raise(platform::current_directory(letter), FileActivity::looking_up, site,
                       "the current directory");
    if (directories_kept) return kept.emplace(std::move(asked));
  }
  last_asked_drive = std::move(asked);
  return last_asked_drive;
}

// Refuses a channel out of range or in use, and a file to write that another channel holds.
void check_channel_is_free(int channel, const ResolvedName& resolved, FileMode mode,
                           const Site& site) {
  if (!is_channel(channel)) raise_failure(failure::bad_file_name_or_number, site);
  if (file_on(channel) != nullptr) raise_failure(failure::file_already_open, site);
  if (mode == FileMode::for_reading) return;
  for (const std::unique_ptr<TextFile>& other : file_channels) {
    if (other && other->resolved_name == resolved.complete) {
      raise_failure(failure::file_already_open, site);
    }
  }
}

// The record of a file about to be opened, the host's `subject`; failure 14 where memory has
// run out.
std::unique_ptr<TextFile> new_file(const std::string& subject, FileMode mode,
                                   const Text& resolved_name, const Site& site) {
  std::unique_ptr<TextFile> file;
  try {
    file.reset(new TextFile);  // the buffer's bytes are not cleared: only those read count
  } catch (const std::bad_alloc&) {
    raise_failure(failure::out_of_string_space, site, subject, out_of_memory_cause);
  }
  file->mode = mode;
  file->resolved_name = resolved_name;
  return file;
}

// The device of the host that a name reaches in every directory (NUL, CON), whatever
// directory it is given in; or empty.
std::string host_device_of(const ResolvedName& resolved) {
  if (resolved.components.empty()) return {};
  return platform::reserved_device(resolved.components.back().text);
}

// Where a resolved name lies on the host. A network share's listing may lag behind other
// nodes' changes, and a file that another node replaces in two steps is missing for a moment:
// a file not found there is looked up again by its name, and a file to read for a moment more
// before it counts as missing.
HostLocation find_on_host(const ResolvedName& resolved, FileMode mode, const Site& site) {
  HostLocation location = locate(resolved, site);
  for (int tries = 0; !location.exists && (mode == FileMode::for_reading || tries == 0) &&
                      platform::look_again(location.path, tries);) {
    location = locate(resolved, site);
  }
  return location;
}

// Opens the file found at `location` as the mode needs it; none where it does not exist (a
// link that leads to nothing leads to a file still to be made, whose path `location` then
// takes). The host follows a link in the file's place, or on its way, only where it may be
// trusted; a file it leads to is read, or replaced, where it lies.
std::optional<platform::OpenFile> open_existing(HostLocation& location, FileMode mode,
                                                const Site& site) {
  if (!location.exists) return std::nullopt;
  const bool reading = mode == FileMode::for_reading;
  platform::Result<platform::OpenFile> opened = reading ? platform::open_for_reading(location.path)
                                                        : platform::open_for_writing(location.path);
  if (opened.refusal == platform::Refusal::not_found) {
    if (!opened.at.empty()) location.path = opened.at;
    return std::nullopt;
  }
  platform::OpenFile found = value_or_raise(
      std::move(opened),
      reading ? FileActivity::opening_for_reading : FileActivity::opening_for_writing, site,
      location.path);
  if (found.is_pipe && mode != FileMode::for_refreshing) {
    // Only the display may go to a pipe; a data file must be a file.
    platform::close_handle(found.handle);
    raise_if_refused(platform::Refusal::not_a_file, FileActivity::opening_for_writing, site,
                     found.path);
  }
  return found;
}

// Takes the handle of an open file for a file written in place or read.
void take_handle(TextFile& file, const platform::OpenFile& opened) {
  file.handle = opened.handle;
  file.character_device = opened.character_device;
  file.may_have_holes = file.mode == FileMode::for_reading && opened.may_have_holes;
  if (file.mode == FileMode::for_reading) file.opened_state = opened.state;
}

// Creates a missing file to be written in place, empty, and opens it.
void create_and_open(TextFile& file, const Site& site) {
  const std::string made_at = file.host_path;
  raise_if_refused(platform::create_empty(made_at), FileActivity::creating, site, made_at);
  platform::OpenFile made = value_or_raise(platform::open_for_writing(made_at),
                                           FileActivity::opening_for_writing, site, made_at);
  take_handle(file, made);
  file.host_path = made.path;
}

// Opens a disk file (or what the host has in its place) where a resolved name was found.
void open_disk_file(TextFile& file, HostLocation& location, const Site& site) {
  std::optional<platform::OpenFile> found = open_existing(location, file.mode, site);
  if (!found && file.mode == FileMode::for_reading) {
    raise_failure(
        failure::file_not_found, site, location.path,
        cause_of(platform::Refusal::not_found, FileActivity::opening_for_reading, location.path));
  }
  if (found && file.mode == FileMode::for_reading) note_file_read(*found);
  file.host_path = found ? std::move(found->path) : std::move(location.path);
  switch (file.mode) {
    case FileMode::for_reading: take_handle(file, *found); break;
    case FileMode::for_writing:
      found ? take_handle(file, *found) : create_and_open(file, site);
      break;
    case FileMode::for_replacing:
    case FileMode::for_refreshing: begin_replacement(file, found, site); break;
  }
}

// Sets how an opened file is written or read: a device or a file opened for_writing is
// written in place, a character device a byte at a time and with its output passed unaltered, a
// disk file written in place cut to zero length at its first write-out.
void settle_buffering(TextFile& file) {
  if (file.mode != FileMode::for_reading && file.route == WriteRoute::in_place) {
    file.mode = FileMode::for_writing;
  }
  file.buffer_size = file.character_device                ? 1
                     : file.mode == FileMode::for_reading ? first_read_size
                                                          : write_block_size;
  file.truncate_pending = file.route == WriteRoute::in_place &&
                          file.mode == FileMode::for_writing && !file.character_device;
  if (file.character_device && file.mode == FileMode::for_writing) {
    platform::pass_output_unaltered(file.handle);
  }
}

}  // namespace

void act_as_board_user(const Site& site) {
  if (platform::act_as_owner_of_current_directory() != platform::Refusal::none) {
    raise_failure(failure::permission_denied, site, "the current directory",
                  "a run of root takes on the identity of the board directory's owner, and the "
                  "host refused it; run tavok as that user");
  }
}

void keep_current_directories() { directories_kept = true; }

void open_file(int channel, const Text& name, FileMode mode, const Site& site) {
  forget_directories_between_files();
  ResolvedName resolved = resolve_name(name, drive_for(name, site), site);
  check_channel_is_free(channel, resolved, mode, site);
  std::unique_ptr<TextFile> file;
  if (resolved.device != nullptr) {
    file = new_file(std::string(resolved.device->name) + ":", mode, resolved.complete, site);
    open_device(*file, *resolved.device, site);
  } else if (std::string device = host_device_of(resolved); !device.empty()) {
    file = new_file(device, mode, resolved.complete, site);
    open_host_device(*file, device, site);
  } else {
    HostLocation location = find_on_host(resolved, mode, site);
    file = new_file(location.path, mode, resolved.complete, site);
    open_disk_file(*file, location, site);
  }
  settle_buffering(*file);
  file_channels[static_cast<std::size_t>(channel)] = std::move(file);
}

void open_own_file(int channel, const std::string& name, FileMode mode, const Site& site) {
  forget_directories_between_files();
  if (!is_channel(channel)) raise_failure(failure::bad_file_name_or_number, site);
  if (file_on(channel) != nullptr) raise_failure(failure::file_already_open, site);
  char drive = platform::current_drive();
  std::vector<std::string> path =
      value_or_raise(platform::current_directory(drive), FileActivity::looking_up, site, name);
  path.push_back(name);
  HostLocation location{platform::host_path(drive, path), true};  // else made, as the mode says
  std::unique_ptr<TextFile> file = new_file(location.path, mode, Text(name), site);
  open_disk_file(*file, location, site);
  settle_buffering(*file);
  file_channels[static_cast<std::size_t>(channel)] = std::move(file);
}

namespace {

// A display file (a disk file) that this user may not write, or that another program holds
// past the waits, is refused before the run goes on, as its open for writing would refuse it
// later, so that the position does not move on to an entry that is never shown.
void refuse_display_not_writable(const std::string& path, const Site& site) {
  platform::Result<platform::OpenFile> writable = platform::open_for_writing(path);
  if (writable.refusal == platform::Refusal::none) platform::close_handle(writable.value.handle);
  if (writable.refusal != platform::Refusal::access_denied &&
      writable.refusal != platform::Refusal::sharing_conflict)
    return;
  value_or_raise(std::move(writable), FileActivity::opening_for_writing, site, path);
}

}  // namespace

void refuse_display_over_files_read(const Text& name, const Site& site) {
  if (files_read.empty()) return;
  platform::Result<platform::OpenFile> opened;
  std::string path;
  try {
    ResolvedName resolved = resolve_name(name, drive_for(name, site), site);
    if (resolved.device != nullptr || !host_device_of(resolved).empty()) return;
    HostLocation location = locate(resolved, site);
    if (!location.exists) return;
    path = location.path;
    opened = platform::open_for_reading(path);
  } catch (const Failure&) {
    return;  // a name that cannot be looked up is refused where the display is opened
  }
  if (opened.refusal != platform::Refusal::none &&
      opened.refusal != platform::Refusal::access_denied)
    return;
  if (opened.refusal == platform::Refusal::none) {
    const std::string* read = file_read_as(opened.value);
    platform::close_handle(opened.value.handle);
    if (read != nullptr) refuse_writing_over(*read, opened.value.path, site);
    if (opened.value.character_device) return;
  }
  refuse_display_not_writable(path, site);
}

void write_bytes(int channel, std::string_view bytes, const Site& site) {
  TextFile& file = open_channel(channel, site);
  if (file.mode == FileMode::for_reading) raise_failure(failure::bad_file_mode, site);
  for (std::size_t next = 0; next < bytes.size();) {
    if (file.character_device && bytes[next] == end_mark) {
      ++next;  // a device never receives the end mark
      continue;
    }
    if (file.index == file.buffer_size) {
      if (Fault fault = freeing_channel(channel, write_out(file)); fault.number != 0) {
        raise_fault(fault, site);
      }
    }
    std::size_t room = file.buffer_size - file.index;
    std::size_t take = std::min(room, bytes.size() - next);
    if (file.character_device) take = 1;
    std::copy_n(bytes.data() + next, take, file.buffer.data() + file.index);
    file.index += take;
    next += take;
  }
  if (file.character_device) {
    if (Fault fault = freeing_channel(channel, write_out(file)); fault.number != 0) {
      raise_fault(fault, site);
    }
  }
}

void close_file(int channel, const Site& site) {
  if (file_on(channel) == nullptr) return;
  if (Fault fault = finish(channel); fault.number != 0) raise_fault(fault, site);
}

void close_all_files(const Site& site) {
  if (int number = close_every_file()) raise_failure(number, site);
}

int close_every_file() {
  int first = 0;
  drop_held_file();
  for (int channel = 1; is_channel(channel); ++channel) {
    TextFile* file = file_on(channel);
    if (file == nullptr) continue;
    if (file->route != WriteRoute::in_place) {
      release(channel);  // abandoned: the old file stays as it was
      continue;
    }
    int number = finish(channel).number;
    if (file_on(channel) != nullptr) release(channel);
    if (first == 0) first = number;
  }
  return first;
}
