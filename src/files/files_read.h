#ifndef TAVOK_FILES_FILES_READ_H
#define TAVOK_FILES_FILES_READ_H

// The disk files a run has read, so that none of them is ever written over as the display
// (files_read.cc), and the display file as the check before the run goes on opened it, kept
// for the display's own open. Used by the opening of files (text_file.cc).

#include <string>

#include "platform/platform.h"
#include "shared/failure.h"

/// Notes where a disk file just opened for reading lies among the files read.
void note_file_read(const platform::OpenFile& opened);

/// True once a disk file has been read in this process.
bool any_file_read();

/// The file read in this process that a file held open is now, if any.
const std::string* file_read_as(const platform::OpenFile& opened);

/// Refuses to write a display at `path` over `read`, a file that the run has read.
[[noreturn]] void refuse_writing_over(const std::string& read, const std::string& path,
                                      const Site& site);

/// Keeps `opened`, the plain file at `path` opened for writing by the display's check, for
/// the display's own open; a file kept before is closed.
void keep_checked_display(const std::string& path, const platform::OpenFile& opened);

/// Opens a file for writing, taking up the display file kept by the check where it is the
/// file at `path`.
platform::Result<platform::OpenFile> open_for_writing_again(const std::string& path);

/// Closes the display file kept by the check, if any.
void drop_checked_display();

#endif
