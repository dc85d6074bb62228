#ifndef TAVOK_FILES_FILES_READ_H
#define TAVOK_FILES_FILES_READ_H

// The disk files a run has read, so that none of them is ever written over as the display
// (files_read.cc), and the opens for writing kept for a later open of the same file: the
// display file's check, the position file's read. Used by the opening of files
// (text_file.cc).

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

/// Keeps `opened`, an open for writing of the plain file found at `path`, for the next open of
/// that file for writing in the run; one kept before for it is closed.
void keep_open(const std::string& path, const platform::OpenFile& opened);

/// Opens a file for writing, taking up the open kept for the file found at `path`, if any.
platform::Result<platform::OpenFile> open_for_writing_again(const std::string& path);

/// Closes every open kept.
void drop_kept_opens();

#endif
