#ifndef TAVOK_FILES_TEXT_FILE_H
#define TAVOK_FILES_TEXT_FILE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/name_rules.h"
#include "files/special_bytes.h"
#include "platform/platform.h"
#include "shared/failure.h"
#include "shared/text.h"

/// How a file is opened.
enum class FileMode {
  for_reading,     ///< Read line by line.
  for_writing,     ///< Written in place: created, or its old contents replaced.
  for_replacing,   ///< Written to a new file that takes the old one's place in one step at
                   ///< closing, flushed to stable storage first (or over the old one where it
                   ///< lies, and flushed, where it cannot be replaced).
  for_refreshing,  ///< Replaced as for_replacing, without the flush: a file that every run
                   ///< writes anew, so that after a power failure the next run mends it.
};

/// How the bytes written to an open file reach the file.
enum class WriteRoute {
  in_place,     ///< Straight into the file, cut to zero length at the first write-out (a
                ///< device, or a file opened for_writing).
  overwriting,  ///< Over the old bytes, with their storage reserved first and the ending
                ///< signals held, and the file cut to their length at closing (then flushed,
                ///< for_replacing): the file is never empty on the way (a file replaced that
                ///< keeps its place for its other links, or in a directory that cannot take a
                ///< new file).
  replacing,    ///< Into a new file that is renamed over the old one at closing.
};

/// The longest line a file may hold, in bytes: a longer one fails the read.
inline constexpr std::size_t max_line_length = 32766;

/// The channel on which the program opens every file.
inline constexpr int file_channel = 34;

/// Bytes asked of the host at a time when a disk file is read: no byte that a line hands out
/// depends on it, and larger blocks cost fewer calls (64 KiB measured best).
inline constexpr std::size_t read_block_size = 64 * 1024;

/// Bytes asked for by a disk file's first read, and by the reads after it until the file has
/// proved long: a fresh page of memory costs a run more than three read calls do (each page
/// of the buffer is touched for the first time by the read that reaches it), so a list of a
/// few thousand lines is read through the same few pages, and a long one in whole blocks.
inline constexpr std::size_t first_read_size = 16 * 1024;

/// Reads of one size that get all they ask for before the next asks for twice as much.
inline constexpr int reads_before_growing = 16;

/// How the reads of a disk file grow, from first_read_size on.
struct ReadSchedule {
  int full_reads = 0;  ///< Reads of the present size so far that got all of it.

  /// What the read after one that asked for `size` bytes, and got them all, asks for: the
  /// same size until reads_before_growing of them have, then twice as much, up to
  /// read_block_size.
  constexpr std::size_t after_full_read(std::size_t size) {
    if (++full_reads < reads_before_growing || size >= read_block_size) return size;
    full_reads = 0;
    return std::min(size * 2, read_block_size);
  }
};

/// Bytes that wait before they are handed to the host when a disk file is written.
inline constexpr std::size_t write_block_size = 512;

/// An open file on a channel.
struct TextFile {
  FileMode mode = FileMode::for_reading;
  WriteRoute route = WriteRoute::in_place;  ///< How written bytes reach the file.
  platform::Handle handle = -1;
  bool more_data = true;          ///< Cleared for good at the end of the data.
  bool truncate_pending = false;  ///< The file is still to be cut to zero length.
  bool character_device = false;  ///< The handle is a character device (or a pipe).
  bool may_have_holes = false;    ///< A sparse file: its holes are passed over.
  bool owns_handle = true;        ///< The handle is still to be closed here (not
                                  ///< standard input or output, not closed yet).
  std::size_t buffer_size = 1;    ///< The block read or written at a time: 1 for a
                                  ///< character device, else from first_read_size up to
                                  ///< read_block_size as `reads` grows it, or
                                  ///< write_block_size.
  ReadSchedule reads;             ///< Reading a disk file: how its reads grow.
  std::size_t fill_count = 0;     ///< Bytes of the buffer read from the file.
  std::size_t index = 0;          ///< Next byte to hand out, or bytes waiting to be written.
  std::uint64_t written = 0;      ///< Bytes handed to the host so far.
  bool signals_held = false;      ///< Ending signals are held until the replacement is done.
  std::array<char, std::max(read_block_size, write_block_size)> buffer;  ///< Not cleared.
  std::array<std::uint64_t, mark_words(read_block_size)> marks;  ///< Reading: the bytes of the
                                                                 ///< buffer that the line rules
                                                                 ///< look at, and its end.
  Text resolved_name;          ///< The complete name the name rules produced.
  std::string host_path;       ///< The file on the host.
  std::string temporary_path;  ///< The new file that replaces it, while it is being written.
  std::optional<platform::FileState> opened_state;  ///< Reading: the file's state as the open
                                                    ///< found it, where the host said.
};

/// Before the run's first file: a run of root in a directory that belongs to another user takes
/// on that user's identity for good (failure 70 where the host refuses it).
void act_as_board_user(const Site& site = Site::current());

/// From now on each drive's current directory is asked of the host once and then kept: a run
/// never changes it. (Without this call it is asked at every open.)
void keep_current_directories();

/// Opens the named file on a channel (1 to 255).
void open_file(int channel, const Text& name, FileMode mode, const Site& site = Site::current());

/// Fails with 75 where the named file is a disk file that this process has read (the same
/// file by its file system and number, whatever the spelling or links that lead to it), so
/// that a display is never written over the run's own list or position file; nor, when it is
/// a disk file that this user may not write, does the run go on to move the position. A name
/// that cannot be looked up is left to the open that writes it.
void refuse_display_over_files_read(const Text& name, const Site& site = Site::current());

/// Opens a file of the current directory by the host's own name for it, which need be no DOS
/// name (a companion's backup, tavok.bak.2), as open_file opens a disk file: the same link
/// rule, refusals and replacement.
void open_own_file(int channel, const std::string& name, FileMode mode,
                   const Site& site = Site::current());

/// The next line of a file opened for reading, without its line end.
Text read_line(int channel, const Site& site = Site::current());

/// Reads the next line into `line`, as read_line does, reusing the text's memory.
void read_line(int channel, Text& line, const Site& site = Site::current());

/// The next line as read_line gives it, without a copy where the line lies whole in the
/// buffer; else built in `spill`. The view lasts until the next line is read from the channel
/// (end_of_file leaves it as it is).
std::string_view read_line_view(int channel, Text& spill, const Site& site = Site::current());

/// Passes over at most `most` lines as read_line_view would read them one by one, as long as
/// each lies whole in the buffer as ordinary bytes and a CR, is followed there by a byte that is
/// not the end mark (so that end_of_file would say no), and has a first byte that `may_stop`
/// does not pick; returns how many, the last one in `last` (left as it is for none).
std::uint64_t pass_plain_lines(int channel, std::uint64_t most, bool (*may_stop)(char first),
                               std::string_view& last, const Site& site = Site::current());

/// Every byte of a file opened for reading from where it stands to its physical end, the end
/// mark and what follows it included: the file as a checker sees it, not as lines.
std::string read_remaining_bytes(int channel, const Site& site = Site::current());

/// The next block of a file opened for reading from where it stands, as read_remaining_bytes
/// reads them, or none at its physical end; its lines are not read after it. The view lasts
/// until the channel is read again.
std::string_view read_next_bytes(int channel, const Site& site = Site::current());

/// Sets a file opened for reading back to its first byte, as if it had just been opened.
void rewind_file(int channel, const Site& site = Site::current());

/// The state of the file open on a channel (which file, its size, its last change), or none
/// where the host cannot tell.
std::optional<platform::FileState> state_of_file(int channel);

/// The state of the file open on a channel as its open found it; none where the open did not
/// look (a device, or a host whose open does not say).
std::optional<platform::FileState> state_when_opened(int channel);

/// Moves the disk file open on a channel aside, still open, so that the channel can take
/// another file meanwhile; a file held before is closed. take_up_held_file puts it back. A
/// device is closed instead: read again, it gives other bytes.
void hold_file(int channel, const Site& site = Site::current());

/// Puts the held file back on a free channel; returns false when no file is held (or the
/// channel is not free).
bool take_up_held_file(int channel);

/// True when no further byte can be read from the file; consumes nothing.
bool end_of_file(int channel, const Site& site = Site::current());

/// Writes bytes to a file opened for writing, unchanged.
void write_bytes(int channel, std::string_view bytes, const Site& site = Site::current());

/// How the host names the file open on a channel (its whole path), or empty.
std::string host_name(int channel);

/// Closes a channel: writes out what waits and, for a replacing file, puts it in place.
void close_file(int channel, const Site& site = Site::current());

/// Closes every open channel and the held file at the end of a good run; a replacing file that was
/// not closed is abandoned and the old file kept. Raises the first failure met in closing.
void close_all_files(const Site& site = Site::current());

/// Closes every open channel in the same way on the failure path, after a failure has been
/// reported: raises nothing, and gives the first failure number met, or 0.
int close_every_file();

#endif
