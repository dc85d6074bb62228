#include "list/backups.h"

#include "files/text_file.h"
#include "list/board_files.h"
#include "list/list_output.h"
#include "platform/platform.h"

Backup next_backup() { return {backup_name, {}}; }

void copy_list_to(const Backup& backup) {
  open_file(list_channel, list_name, FileMode::for_reading);
  open_file(writing_channel, backup.name, FileMode::for_replacing);
  for (std::string_view block = read_next_bytes(list_channel); !block.empty();
       block = read_next_bytes(list_channel)) {
    write_bytes(writing_channel, block);
  }
  close_file(list_channel);
  close_file(writing_channel);
}

void finish_backup(const Backup& backup) {
  for (const std::string& old : backup.expired)
    platform::remove_file(old);
  say(backup.name + ": the list as it was");
}

void drop_backup(const Backup& backup) { platform::remove_file(backup.name); }
