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

// The names in the board's directory.
std::vector<std::string> board_names() {
  return value_or_raise(platform::directory_entries(board_path()), FileActivity::looking_up,
                        Site::current(), board_path());
}

// The highest backup number among the names, or 0.
std::size_t newest_number(const std::vector<std::string>& names) {
  std::size_t newest = 0;
  for (const std::string& name : names)
    newest = std::max(newest, backup_number(name).value_or(0));
  return newest;
}

// True when the host finds a file of the name in the board, by any spelling it takes for it.
bool taken(const std::string& name) {
  platform::Entry entry = value_or_raise(platform::look_up(board_path(), name),
                                         FileActivity::looking_up, Site::current(), name);
  return entry.kind != platform::EntryKind::missing;
}

// Opens the backup's new file for the list's bytes.
void open_backup(const Backup& backup) {
  open_own_file(writing_channel, backup.name, FileMode::for_replacing);
}

}  // namespace

std::string newest_backup() {
  std::vector<std::string> names = board_names();
  std::size_t newest = newest_number(names);
  for (const std::string& name : names) {
    if (newest != 0 && backup_number(name) == newest) return name;
  }
  return "";
}

Backup next_backup() {
  std::vector<std::string> names = board_names();
  std::size_t newest = newest_number(names);
  std::size_t number = newest + 1;
  while (taken(name_of_backup(number)))
    ++number;  // a name the host reaches by another spelling
  Backup backup{name_of_backup(number), {}};
  for (const std::string& name : names) {
    std::optional<std::size_t> old = backup_number(name);
    if (old && *old + backups_kept <= number) backup.expired.push_back(name);
  }
  return backup;
}

void copy_list_to(const Backup& backup) {
  open_file(list_channel, list_name, FileMode::for_reading);
  open_backup(backup);
  for (std::string_view block = read_next_bytes(list_channel); !block.empty();
       block = read_next_bytes(list_channel)) {
    write_bytes(writing_channel, block);
  }
  close_file(list_channel);
  close_file(writing_channel);
}

void finish_backup(const Backup& backup) {
  for (const std::string& old : backup.expired)
    platform::remove_file(old);  // a backup another program holds stays, and is tried next time
  say(backup.name + ": the list as it was");
}

void drop_backup(const Backup& backup) { platform::remove_file(backup.name); }
