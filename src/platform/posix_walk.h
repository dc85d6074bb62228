#ifndef TAVOK_PLATFORM_POSIX_WALK_H
#define TAVOK_PLATFORM_POSIX_WALK_H

// The walk of names from directory descriptors, which every file request of the POSIX host
// goes through (posix_walk.cc; the listings in posix_lookup.cc).
//
// Each directory a run reaches is opened once, from its parent's descriptor, and kept for the
// run with one listing of its names, under the path it was reached by. A later request for a
// name in it starts from that descriptor, so no path is walked by name twice and the check of
// a link and its use are never two lookups of the same name.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix_host.h"

namespace platform::posix {

/// A name of a directory listing and what the listing said it is.
struct Named {
  std::string name;  ///< The name as the directory holds it.
  Listed type;       ///< What the listing says it is.
};

/// A look at one name of a directory, kept for the run.
struct Looked {
  std::string name;    ///< The name looked at.
  bool found = false;  ///< The directory held it then.
  struct stat status;  ///< What the look said of it, where found.
};

/// A directory the run has reached.
struct Directory {
  int descriptor = -1;  ///< Open for the run.
  bool listed = false;  ///< Its names have been read into `entries`.
  bool read = false;    ///< Its descriptor has been read from: it no longer stands at the start.
  Refusal listing_refusal = Refusal::none;  ///< Why it could not be listed (then names are
                                            ///< looked at one by one).
  std::vector<Named> entries;               ///< Its names, "." and ".." left out.
  bool asked_apart = false;   ///< Its names are asked of the host one by one: a network
                              ///< client's listing may lag behind other machines' changes.
  std::vector<Looked> looks;  ///< The names looked at in it, until the run changes them.
  std::uint64_t mount = 0;    ///< The mount it lies on, where known.
  bool owner_known = false;   ///< `owner` has been asked.
  uid_t owner = 0;            ///< The directory's owner.
};

/// The directories the run has reached, by the path each was reached under, as the file layer
/// names it (or as a link spelled it).
extern std::map<std::string, Directory> directories;

/// More links than this on one name's way are refused, as the kernel does.
constexpr int most_links = 40;

/// The links met while one request is carried out, to tell a loop from a long chain.
struct Walk {
  int links = 0;                              ///< Links followed so far.
  std::vector<std::pair<dev_t, ino_t>> seen;  ///< Which links they were.
};

/// An entry opened at the end of a walk, and where it turned out to lie.
struct Reached {
  int descriptor = -1;
  std::string directory;    ///< The directory holding it, as reached.
  std::string name;         ///< Its name there.
  bool by_kernel = false;   ///< Reached through a link that the kernel resolved.
  int error = 0;            ///< errno of the open that failed, or 0.
  std::uint64_t mount = 0;  ///< The mount it lies on, where known.
};

/// A name in a directory as one path ("." stands for the directory itself).
std::string joined(const std::string& directory, const std::string& name);

/// A path's directory ("/" for the root's names) and its last component ("." for the root).
std::pair<std::string, std::string> split_path(const std::string& path);

/// A refusal, and where it was met when that is not the name asked for.
template <typename Value>
Result<Value> refused(Refusal refusal, std::string at = "") {
  Result<Value> result;
  result.refusal = refusal;
  result.at = std::move(at);
  return result;
}

/// The directory reached by a path, opened and kept the first time.
Result<Directory*> directory_at(const std::string& path, Walk& walk);

/// Opens `name` in the directory reached as `directory`, never following a link by the
/// kernel: a link met there is checked and read through one look, and followed only when it
/// belongs to the running user or to root; the kernel's own links (the process file system's)
/// are opened by the kernel. The entry opened is the link's destination.
Result<Reached> open_at(std::string directory, std::string name, int flags, mode_t mode,
                        Walk& walk);

/// Reads the directory's names once (again from its start while a signal breaks the reading).
void list(Directory& directory);

/// Notes a name the run has made or renamed into a directory, so that its listing stays true.
void note_made(const std::string& path);

/// Notes a name the run has removed from a directory, so that its listing stays true.
void note_removed(const std::string& path);

/// True when the run's own lookup found the name in the directory: its listing holds it, or
/// its names are asked one by one.
bool found_by_lookup(const std::string& directory, const std::string& name);

/// True when users other than the directory's owner may make or move names in it, by its
/// permission bits: write access for others, or for a group that another user belongs to or
/// that an access list may stand behind (the group bits are then the list's mask).
bool others_may_write(const struct stat& directory, int descriptor);

/// The owner of a directory the run has reached, asked once.
uid_t owner_of(Directory& directory);

/// Waits before the next try of a request that a network file system refused for the moment
/// (another client moving or holding the file). False once the wait is spent.
bool waited_for_share(int& tries);

}  // namespace platform::posix

#endif
