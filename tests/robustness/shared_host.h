#ifndef TAVOK_TESTS_ROBUSTNESS_SHARED_HOST_H
#define TAVOK_TESTS_ROBUSTNESS_SHARED_HOST_H

// Boards on a shared host: the users that the tests act as and the boards they set up. The
// users are numbers of the tests' own, which need no entry in the password file; acting as
// them needs root.

#include <sys/stat.h>

#include <string>

#include "robustness/checks.h"

/// The board's own user, in the board's group.
extern const Identity board_user;
/// Another member of the board's group.
extern const Identity other_member;
/// A user of another group.
extern const Identity stranger;

/// Skips the rest of a test that acts as other users where the tests do not run as root.
#define NEEDS_ROOT()                                    \
  if (::geteuid() != 0) {                               \
    GTEST_SKIP() << "acting as other users needs root"; \
  }

/// A list of two entries and its terminator.
extern const std::string good_list;

/// The built program where other users can run it: in place, or a copy of its own under /tmp.
const std::string& program_for_others();

/// Makes a board directory `owner`'s, group-writable for the board's group and not sticky, as
/// boards are set up for their nodes.
void share(const Board& board, unsigned owner);

/// Gives a file (or a link itself) to `identity`, and sets its mode unless `mode` is 0.
void own(const std::string& path, const Identity& identity, mode_t mode);

/// Shares a board as `share` does, with the two data files the board user's and writable by
/// the group, as a board shared by its group is kept.
void set_up_group_board(const Board& board, unsigned owner);

/// Runs tavok on the board as `identity` (none: as the tests themselves run).
Finished run_as(const Identity* identity, const Board& board,
                const std::string& arguments = "8 show.ans", int seconds = 20);

/// What lstat says of a path (all zero where it says nothing).
struct stat status_of(const std::string& path);

/// A file's POSIX access list, as its extended attribute holds it (empty where it has none).
std::string access_list_of(const std::string& path);

#endif
