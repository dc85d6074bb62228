#include "list/backups.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "files/refusals.h"
#include "files/text_file.h"
#include "list/board_files.h"
#include "list/list_output.h"
#include "platform/platform.h"

namespace {

/// The backups kept: the newest, and the four before it.
constexpr std::size_t backups_kept = 5;

// The backup's number in a name: 1 for tavok.bak, N for tavok.bak.N (N from 2, no leading
// zero); none for other names. Any case, as a host that ignores it may spell it.
std::optional<std::size_t> backup_number(const std::string& name) {
  const std::string first = backup_name;
  if (name.size() < first.size()) return std::nullopt;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != first[i]) return std::nullopt;
  }
  if (name.size() == first.size()) return 1;
  std::string digits = name.substr(first.size() + 1);
  if (name[first.size()] != '.' || digits.empty() || digits.size() > 9 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  std::size_t number = std::stoul(digits);
  return number >= 2 ? std::optional(number) : std::nullopt;
}

std::string name_of_backup(std::size_t number) {
  return number == 1 ? backup_name : std::string(backup_name) + "." + std::to_string(number);
}

/// The highest number a backup is taken to have: far past any board's changes, and short of
/// a name another user plants to send the numbering where it never comes back from.
constexpr std::size_t highest_backup_number = 999999;

// A backup of the board's: its name and number.
struct Found {
  std::string name;
  std::size_t number;
};

// The board's backups: the plain files with a backup's name that belong to the board's user,
// to the runner or to root. A file of that name that another user of the host planted is no
// backup: it neither moves the numbering on nor sends the board's own backups away.
std::vector<Found> board_backups() {
  std::vector<std::string> names =
      value_or_raise(platform::directory_entries(board_path()), FileActivity::looking_up,
                     Site::current(), board_path());
  std::vector<Found> backups;
  for (const std::string& name : names) {
    std::optional<std::size_t> number = backup_number(name);
    if (!number || *number > highest_backup_number) continue;
    platform::Entry entry = value_or_raise(platform::look_up(board_path(), name),
                                           FileActivity::looking_up, Site::current(), name);
    if (entry.kind == platform::EntryKind::file && entry.trusted_owner)
      backups.push_back({name, *number});
  }
  return backups;
}

// The highest number among the backups, or 0.
std::size_t newest_number(const std::vector<Found>& backups) {
  std::size_t newest = 0;
  for (const Found& backup : backups)
    newest = std::max(newest, backup.number);
  return newest;
}

// True when the host finds a file of the name in the board, by any spelling it takes for it.
bool taken(const std::string& name) {
  platform::Entry entry = value_or_raise(platform::look_up(board_path(), name),
                                         FileActivity::looking_up, Site::current(), name);
  return entry.kind != platform::EntryKind::missing;
}

// The host path of a name in the board.
std::string in_board(const std::string& name) {
  char drive = platform::current_drive();
  std::vector<std::string> path = platform::current_directory(drive).value;
  path.push_back(name);
  return platform::host_path(drive, path);
}

// The list's owner, group, permission bits and access list, for its backup: a backup of a
// list that others may not read is no more readable than the list. The list is open on the
// list channel.
platform::FileModel model_of_list() {
  platform::OpenFile list =
      value_or_raise(platform::open_for_reading(host_name(list_channel)),
                     FileActivity::opening_for_reading, Site::current(), list_name);
  platform::FileModel model = platform::model_of(list);
  platform::close_handle(list.handle);
  return model;
}

// Writes the list's bytes, as the list channel reads them, into the new file.
void copy_into(const platform::Temporary& temporary, const std::string& name) {
  for (std::string_view block = read_next_bytes(list_channel); !block.empty();
       block = read_next_bytes(list_channel)) {
    while (!block.empty()) {
      platform::Result<std::size_t> wrote =
          platform::write_bytes(temporary.handle, block.data(), block.size());
      raise_if_refused(wrote.refusal, FileActivity::writing_disk, Site::current(), name);
      block.remove_prefix(wrote.value);
    }
  }
  raise_if_refused(platform::flush_to_storage(temporary.handle), FileActivity::writing_disk,
                   Site::current(), name);
}

// Gives the new file the backup's name, or the next free number's where another run took
// that name meanwhile: a backup is never put in the place of a file.
void name_backup(const std::string& made, Backup& backup) {
  for (;;) {
    platform::Result<bool> moved = platform::move_to_new_name(made, in_board(backup.name));
    raise_if_refused(moved.refusal, FileActivity::creating, Site::current(), backup.name);
    if (moved.value) return;
    backup.name = name_of_backup(++backup.number);
  }
}

}  // namespace

SignalsHeld::SignalsHeld() { platform::hold_ending_signals(); }

SignalsHeld::~SignalsHeld() { platform::release_ending_signals(); }

std::string newest_backup() {
  std::vector<Found> backups = board_backups();
  std::size_t newest = newest_number(backups);
  for (const Found& backup : backups) {
    if (newest != 0 && backup.number == newest) return backup.name;
  }
  return "";
}

Backup next_backup() {
  std::vector<Found> backups = board_backups();
  std::size_t number = newest_number(backups) + 1;
  while (taken(name_of_backup(number)))
    ++number;  // a name the host reaches by another spelling, or another user's file
  Backup backup{name_of_backup(number), number, {}};
  for (const Found& old : backups) {
    if (old.number + backups_kept <= number) backup.expired.push_back(old.name);
  }
  return backup;
}

void copy_list_to(Backup& backup) {
  open_file(list_channel, list_name, FileMode::for_reading);
  platform::Temporary temporary =
      value_or_raise(platform::create_temporary_beside(in_board(backup.name), model_of_list()),
                     FileActivity::creating, Site::current(), backup.name);
  bool open = true;
  try {
    copy_into(temporary, backup.name);
    open = false;
    raise_if_refused(platform::close_handle(temporary.handle), FileActivity::writing_disk,
                     Site::current(), backup.name);
    name_backup(temporary.path, backup);
  } catch (const Failure&) {
    if (open) platform::close_handle(temporary.handle);
    platform::remove_file(temporary.path);
    throw;
  }
  close_file(list_channel);
}

void finish_backup(const Backup& backup) {
  for (const std::string& old : backup.expired)
    platform::remove_file(old);  // a backup another program holds stays, and is tried next time
  say(backup.name + ": the list as it was");
}

void drop_backup(const Backup& backup) { platform::remove_file(backup.name); }
