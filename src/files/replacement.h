#ifndef TAVOK_FILES_REPLACEMENT_H
#define TAVOK_FILES_REPLACEMENT_H

// How the bytes of a file opened for writing reach it, and the one way in which the programs
// put a new file in the place of an old one: a new file beside it (its owner, group,
// permission bits and access list taken over, the ending signals held), flushed where it must
// survive a power failure, then renamed over it; where the directory takes no new file or the
// old one must stay for its other links, the old file written over and cut to the new length.
// Nothing is left behind on any failure, and the old file stays as it was where the new one
// could not be made.

#include <optional>
#include <string>
#include <string_view>

#include "files/refusals.h"
#include "files/text_file.h"

/// A refusal of the host met while writing out or closing, to be raised by the caller (or only
/// counted, on the failure path).
struct Fault {
  int number = 0;       ///< The failure number, or 0 for none.
  std::string subject;  ///< The file.
  std::string cause;    ///< What the host said.
  bool let_go = false;  ///< The file was let go with it: its channel is to be freed.
};

/// Raises a fault as the failure it is, for the operation called at `site`.
[[noreturn]] void raise_fault(const Fault& fault, const Site& site);

/// Closes the file's handle once, if it is the file's own; a terminal gets its modes back.
platform::Refusal close_own_handle(TextFile& file);

/// Lets a file go without finishing it: its handle closed, a new file that was to replace the
/// old one removed, the ending signals let through. Doing it twice does nothing more.
void let_go(TextFile& file);

/// Sets up a file opened for_replacing or for_refreshing, whose host path is set, to be written:
/// `old` is the file in its place, open for writing, or none where there is none yet. The old
/// file is closed before the new one is made, so that nothing holds it meanwhile (a network
/// client that finds it held moves it aside first, and the name would be missing for that
/// moment). Raises the failure for a refusal; the old file is then as it was.
void begin_replacement(TextFile& file, const std::optional<platform::OpenFile>& old,
                       const Site& site = Site::current());

/// Hands the bytes that wait in the buffer to the host, by the file's route. A fault that ends
/// the file lets it go.
Fault write_out(TextFile& file);

/// Finishes a file opened for writing: writes out what waits and puts it in place by its route.
/// The file is let go unless a fault leaves it open (a cut to zero length refused); after a
/// fault an old file that was to be replaced is left as it was.
Fault finish_writing(TextFile& file);

/// Puts `bytes` in the place of the file at host path `path` (a link to it followed where the
/// host trusts it; a file still to be made where none is there) as the file layer replaces the
/// position file, flushed to stable storage first where `durable`. A directory, a device or a
/// pipe in its place is refused with 75; any refusal raises its failure, and the old file is
/// then left as it was.
void replace_file_with(const std::string& path, std::string_view bytes, bool durable,
                       const Site& site = Site::current());

#endif
