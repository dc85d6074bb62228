#ifndef TAVOK_LIST_BACKUPS_H
#define TAVOK_LIST_BACKUPS_H

#include <string>
#include <vector>

// The list as it stood before each change that tavok-list made to it, each kept under a name
// of its own: tavok.bak, then tavok.bak.2, tavok.bak.3 and on; no backup is ever written over.

/// A backup about to be made.
struct Backup {
  std::string name;                  ///< Its file: a name no file of the board has.
  std::size_t number = 1;            ///< Its number: 1 for tavok.bak, N for tavok.bak.N.
  std::vector<std::string> expired;  ///< Older backups to remove once the change is in place.
};

/// Holds back the signals that would end the run while it lives: from a backup's making to the
/// change it keeps the list from, so that a change that does not happen leaves no new backup.
struct SignalsHeld {
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

/// The name of the next backup (one above the highest number in the board), and the backups
/// beyond the newest five that go once it is made.
Backup next_backup();

/// The newest backup in the board, or empty where there is none.
std::string newest_backup();

/// Copies the list's bytes as they stand into a new file, then gives it the backup's name, or
/// the next number's where a file has that name by then (the name and number then change).
void copy_list_to(Backup& backup);

/// After the change is in place: removes the expired backups and says where the old list went.
void finish_backup(const Backup& backup);

/// After the change failed: removes the backup just made, so that the board is as it was.
void drop_backup(const Backup& backup);

#endif
