#ifndef TAVOK_PLATFORM_PLATFORM_H
#define TAVOK_PLATFORM_PLATFORM_H

// Every call to the operating system goes through this interface; one set of files per host
// implements it (posix*.cc, win32*.cc). A request that can be refused returns the refusal, or a
// Result that holds the refusal beside the value it produced.
//
// What each host does with the files of a board:
//
// POSIX (posix_*.cc, each named for its job; the walk of names in posix_walk.cc; Linux-only
// calls in posix_linux.cc, their plain POSIX stand-ins in posix_portable.cc):
// - Names are walked from a descriptor of each directory, opened once a run; no path is walked
//   by name twice. A name is looked up as spelled (each look kept for the run), and a
//   directory is listed only where its own and its lower-case spelling cannot decide among
//   matching entries. A symbolic link met anywhere on the way (a directory or the last
//   component) is followed only when it belongs to the user running the program or to root
//   and has one name; one that the run writes through only where no other user can move it
//   (its directory writable by no one else, or sticky). A loop of links and more than 40
//   links are refused each as such. On Linux a link is checked and read through one
//   descriptor of the link itself; elsewhere it is checked, read and checked again by name.
//   Links of the process file system (/proc/self/fd/1, which /dev/stdout leads to) are opened
//   by the kernel, never read as names. On Linux a FUSE mount that another user made is never
//   entered.
// - A run of root whose current directory belongs to another user acts as that user (its
//   groups too) before it opens any file, for good; in a directory of root it stays root.
// - A replacement's new file is made with mode 0600 and given the owner (where the user may),
//   group, permission bits and, on Linux, the access list of the file it replaces before its
//   first byte; it is renamed from the directory's descriptor. A file with other names that
//   only writing in place would reach, in a directory that others can write, is refused. The
//   run that shows the credit line sweeps the new files of killed runs (this host, over a
//   minute old, their process gone) whatever owner they carry.
// - A FIFO with a reader is written as a device; one without, or a socket, is refused at once.
//   Holes of a sparse file are passed over where the file system can show them.
//
// Windows (win32_*.cc, each named for its job; what they share in win32_host.h; the advice in
// win32_advice.cc): names are looked up by path, and the reserved device names (NUL, CON,
// COM1...) are devices in every folder. The host follows its own links (reparse points) when a
// file is opened; where it followed one, every reparse point on the way must belong to the
// running user, SYSTEM or the Administrators (checked by name, then opened by name: two steps),
// and the file's path is the one its handle really has. A replacement is one MoveFileExW; the
// new file gets the old one's hidden, system and archive marks and, where the old access list
// has entries of its own, that list; owners are not copied. An access denial at an open is a
// permission refusal; at the rename over a file the run could open, another program's hold.
// A hold is waited out: 200 ms at an open for reading, two seconds at an open for writing and
// at the rename. The run that shows the credit line removes the new files that killed runs on
// this host left (over a minute old, process gone). There is no root to leave, and holes are
// read as the zeros they hold.
//
// Each host words the remedies of the diagnostic line for its own shell (posix_advice.cc,
// win32_advice.cc), so the host-neutral files hold no command of either.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// An open file of the host.
using Handle = std::intptr_t;

/// How the host refused a request, sorted into the kinds that the file layer tells apart.
enum class Refusal {
  none,              ///< No refusal: the request was carried out.
  not_found,         ///< The file does not exist.
  path_not_found,    ///< A directory on the path does not exist, or is not a directory.
  access_denied,     ///< Permission refused.
  is_directory,      ///< A directory was opened as a file.
  sharing_conflict,  ///< Another program holds the file.
  read_only_media,   ///< The file system or disk is write-protected.
  no_space,          ///< The disk is full.
  file_too_large,    ///< The file would pass the size limit set for the process.
  too_many_open,     ///< No handle is free.
  io_error,          ///< The device or disk failed.
  name_too_long,     ///< The host finds the name too long.
  no_device,         ///< The device does not exist or is not ready.
  device_timeout,    ///< The device did not answer in time.
  device_fault,      ///< The device reported a write fault.
  out_of_paper,      ///< The printer has no paper.
  not_ready,         ///< The drive is not ready (no disk in it).
  media_error,       ///< The disk's media cannot be read.
  untrusted_link,    ///< A symbolic link of neither the running user nor root, not followed.
  link_loop,         ///< Symbolic links that lead back to one already on the way.
  too_many_links,    ///< More symbolic links on the way than the host follows.
  not_a_file,        ///< A FIFO or socket where a file was expected.
  reader_gone,       ///< Nothing reads the pipe written to any more.
  linked_elsewhere,  ///< A file with other hard links, to be written in place in a directory
                     ///< that other users can write: one may be another user's file.
  movable_link,      ///< A symbolic link to be written through, in a directory where users
                     ///< other than its owner and root can move it.
  foreign_mount,     ///< A FUSE file system that another user mounted: its server says who
                     ///< owns what, and may never answer.
  other,             ///< Anything else.
};

/// What a request produced, or why the host refused it (then `value` is its default).
template <typename Value>
struct Result {
  Result() = default;
  /// A value with its refusal, and where the refusal was met if not at the name asked for.
  Result(Value produced, Refusal why = Refusal::none, std::string where = {})
      : value(std::move(produced)), refusal(why), at(std::move(where)) {}

  Value value{};                    ///< What the request produced.
  Refusal refusal = Refusal::none;  ///< Why it was refused, or none.
  std::string at;                   ///< Where the refusal was met when that is not the name
                                    ///< asked for (a link on the way, or where one leads), or
                                    ///< empty.
};

/// What a host path names.
enum class EntryKind { missing, file, directory, other };

/// What tells one state of an open file from another: which file it is (its device and its
/// number there), its size and the time of its last change of data or attributes.
struct FileState {
  std::uint64_t device = 0;       ///< The file system (volume) holding the file.
  std::uint64_t file_number = 0;  ///< The file's number on that file system.
  std::uint64_t size = 0;         ///< Bytes in the file.
  std::int64_t change_time = 0;   ///< When its data or attributes last changed, in the
                                  ///< host's finest unit.
  /// True when both describe the same file, unchanged.
  bool operator==(const FileState&) const = default;
};

/// What a new file takes over from the file it is made to replace, read from that file while
/// it was open for its check, so that nothing holds the old file while the new one is written.
struct FileModel {
  bool known = false;       ///< Read from a file; else the host's ordinary attributes apply.
  unsigned owner = 0;       ///< Its user.
  unsigned group = 0;       ///< Its group.
  unsigned mode = 0;        ///< Its permission bits.
  std::string access_list;  ///< Its access list in the host's own form, or empty.
};

/// An open file of the host, and what it turned out to be.
struct OpenFile {
  Handle handle = -1;              ///< The host's handle.
  bool character_device = false;   ///< A terminal, the null device, a port.
  bool replaceable = false;        ///< A plain file with one name: no link to it or from it
                                   ///< would be broken by putting another file in its place.
  bool is_pipe = false;            ///< A pipe that a reader holds open, opened for writing and
                                   ///< taken as a character device.
  bool may_have_holes = false;     ///< A file with less storage than its length: pass_over_hole
                                   ///< may skip parts of it.
  std::string path;                ///< Where the file lies, its links followed.
  std::optional<FileState> state;  ///< Its state as the open found it, where the host looked
                                   ///< at it then (else state_of asks).
  FileModel looked_at;  ///< Its owner, group and permission bits as the open found them, where
                        ///< the host looked at them then (model_of adds the access list).
};

/// A new file made to take the place of another.
struct Temporary {
  Handle handle = -1;  ///< Open for writing.
  std::string path;    ///< Where it was made.
};

// ---- Process and console ----

/// The command line after the program's name, as one string.
std::string command_tail(int argc, char** argv);

/// Gives a closed standard stream the null device and turns break-key checking off; a write
/// past the host's file size limit then fails (as a full disk) instead of ending the process.
void begin_run();

/// Makes a write past the host's file size limit fail (as a full disk) instead of ending the
/// process, as begin_run does, for a companion that keeps its other signals as they are.
void fail_writes_past_size_limit();

/// True when standard input is the console (asked of the host once a run).
bool input_is_console();

/// True when standard output is the console (asked of the host once a run).
bool output_is_console();

/// Writes bytes to standard output unchanged; errors are ignored.
void write_output(std::string_view bytes);

/// Writes a diagnostic line (its bytes as they stand) to standard error; errors are ignored.
void write_diagnostic(std::string_view line);

/// Sets the console's colours from the 16-colour text palette.
void set_console_colour(int foreground, int background);

/// Ends a stretch of coloured console output.
void finish_console_colours();

/// Pauses, discards typed-ahead keys, then waits for one key and reads it without echo.
void wait_for_key(int pause_milliseconds);

/// When the process runs as root and its current directory belongs to another user, takes on
/// that user's identity (user, primary group, supplementary groups) for good and checks that
/// root cannot be taken back; does nothing otherwise. Refused when the host will not.
Refusal act_as_owner_of_current_directory();

/// Ends the process; where the break-key setting outlives it (not on POSIX, where a signal's
/// disposition ends with the process), sets back the one begin_run changed first.
[[noreturn]] void end_process(int status);

/// Holds back the catchable signals that would end the process, until release_ending_signals;
/// one that arrives meanwhile takes effect then.
void hold_ending_signals();

/// Lets the signals that hold_ending_signals held back through again.
void release_ending_signals();

// ---- File system ----

/// The drive that relative names without a drive letter are on.
char current_drive();

/// True when the host has the drive ("A" to "Z").
bool drive_exists(char drive);

/// The current directory of a drive, split into its components (none for the root).
Result<std::vector<std::string>> current_directory(char drive);

/// The host path of the given components under a drive's root.
std::string host_path(char drive, const std::vector<std::string>& components);

/// The byte that names the drive of a network share (\\server\share) when the working
/// directory lies on one.
inline constexpr char network_drive = '@';

/// A host directory path split into its drive's root and the components below it.
struct HostDirectory {
  std::string root;                     ///< "C:", "\\\\server\\share", or empty for "/".
  std::vector<std::string> components;  ///< The directories below the root.
};

/// Splits a host directory path ("/bbs/misc", "C:\\bbs", "\\\\server\\share\\bbs", with or
/// without the "\\\\?\\" prefix of a long path).
HostDirectory split_host_directory(const std::string& path);

/// A host name as a DOS program sees it: its bytes in the DOS code page, or empty when one of
/// its characters has no form there (such a name matches no DOS name).
std::string dos_form_of(const std::string& host_name);

/// The host's spelling of a name made of DOS bytes.
std::string host_form_of(const std::string& dos_name);

/// How the host's own error number (errno, or a system error code) is sorted.
Refusal refusal_of_host_error(int error);

/// What the host said of the last error that refusal_of_host_error sorted as `other`, in the
/// host's own words with its number; empty when there was none.
std::string words_of_other_refusal();

/// An entry of a directory, as the host finds it by a name.
struct Entry {
  std::string spelling;                 ///< How the host spells the entry it found, or empty
                                        ///< when there is none.
  EntryKind kind = EntryKind::missing;  ///< What it names; `other` for a symbolic link
                                        ///< that is left to be followed when it is opened.
  bool is_link = false;                 ///< It is a symbolic link.
  bool trusted_owner = true;  ///< It belongs to the runner, to the directory's owner or to root
                              ///< (always, where the host has no owners to tell apart).
};

/// The entry that `name` reaches in a directory by the host's own comparison of names (byte
/// for byte, or without regard to case where the file system does so).
Result<Entry> look_up(const std::string& directory, const std::string& name);

/// For a file that a lookup did not find in a directory on a network file system, where the
/// client's listing may lag behind other machines' changes and another machine may be
/// replacing the file in two steps: from now on the names of that directory are asked of the
/// host one by one, at once the first time and after a short wait each time after. False, at
/// once, on any other file system, and once about a second has been spent (`tries` counts).
bool look_again(const std::string& path, int& tries);

/// Lets go of the directories that the host keeps open, with their listings, for the names it
/// has walked; a process that goes on past one run's files calls it before it opens anew.
void forget_directories();

/// The names in a host directory, "." and ".." left out.
Result<std::vector<std::string>> directory_entries(const std::string& path);

/// Opens an existing file for reading only, its links followed where they may be trusted; a
/// FIFO or socket is refused at once, without waiting on it. A name that the directory's
/// listing holds but that is missing or stale at the open (another node replacing the file on
/// a network file system) is opened again for about a second before it is refused.
Result<OpenFile> open_for_reading(const std::string& path);

/// Opens an existing file for writing only, keeping its contents; its links are treated as
/// for open_for_reading. A FIFO that a reader holds open is opened as a pipe; one without a
/// reader, and a socket, are refused at once.
Result<OpenFile> open_for_writing(const std::string& path);

/// The owner, group, permission bits and access list of an open file, for a new file that is
/// to take its place.
FileModel model_of(const OpenFile& file);

/// Creates a new file with a name of its own in the directory of `target` (a path with its
/// links followed) and opens it for writing. It can be opened by no one else until it has the
/// owner (or at least the group), the permission bits and the access list of `model`, or the
/// host's ordinary ones when the model is not known. New files of this kind that killed runs
/// on the same host left there over a minute ago are removed, in a run that sweeps them.
Result<Temporary> create_temporary_beside(const std::string& target, const FileModel& model);

/// Lets the replacements of this run sweep the new files that killed runs left beside their
/// targets, as create_temporary_beside says; without it none are swept. A run does so once a
/// rotation, where it shows the credit line: a listing costs time with the number of names,
/// and on a network file system round trips and other clients' cached names.
void sweep_leftovers_in_this_run();

/// Creates an empty file with ordinary permissions where none exists, and closes it.
Refusal create_empty(const std::string& path);

/// The host's name of the device that a file name (upper case, 8.3) reaches in every
/// directory, or empty: on Windows NUL, CON, PRN, AUX, COM1 to COM9 and LPT1 to LPT9, with any
/// extension; on POSIX none.
std::string reserved_device(const std::string& file_name);

/// The host path of printer port 1 to 3, or of serial port 1 to 2 when `serial`.
std::string port_path(bool serial, int number);

/// The handle of standard input or standard output, kept open by the host.
Handle standard_handle(bool output);

/// True when the handle is a character device (a terminal, /dev/null, a port).
bool is_character_device(Handle handle);

/// Reads up to `size` bytes.
Result<std::size_t> read_bytes(Handle handle, char* buffer, std::size_t size);

/// True when the processor runs AVX2 instructions and the host keeps their registers, as the
/// host already knows it (asking the processor itself is slow in a virtual machine).
bool processor_runs_avx2();

/// Sets an open disk file's read position back to its first byte.
Refusal rewind_to_start(Handle handle);

/// The state of an open file, asked of the handle itself.
Result<FileState> state_of(Handle handle);

/// The state of the file that a host path names now, asked by its name without opening it;
/// a link in its place gives the link's own. POSIX looks with one call; Windows refuses (a
/// caller then opens the file).
Result<FileState> state_at(const std::string& path);

/// Writes the bytes, as many as the host takes, and says how many that was.
Result<std::size_t> write_bytes(Handle handle, const char* bytes, std::size_t size);

/// Cuts a disk file to `length` bytes; does nothing for a pipe or a device.
Refusal cut_to_length(Handle handle, std::uint64_t length);

/// Makes sure that a disk file has storage for its first `length` bytes, its length and
/// contents left as they are, so that writing them cannot run out of room; does nothing where
/// the host or file system cannot reserve storage.
Refusal reserve_length(Handle handle, std::uint64_t length);

/// When the file's position lies in a hole of a sparse file (bytes never written, which read
/// as zeros), moves it past the hole and gives the hole's length; else gives 0.
Result<std::uint64_t> pass_over_hole(Handle handle);

/// Turns a terminal's output processing off, so that bytes reach it as they are written;
/// restore_output_modes sets the modes back. Does nothing for any other handle.
void pass_output_unaltered(Handle handle);

/// Sets back the modes that pass_output_unaltered changed, if it changed any.
void restore_output_modes(Handle handle);

/// Writes the file's data through to stable storage.
Refusal flush_to_storage(Handle handle);

/// Closes the handle.
Refusal close_handle(Handle handle);

/// Puts `source` in place of `target` in one step: a reader sees the old file or the new one,
/// never a mix. The directory itself is not flushed, so after a power failure the name may
/// still lead to the old file; `source` should be flushed first so that it is whole either way.
/// A network file system may refuse it for a moment while another client moves or holds the
/// old file; then it is tried again for about a second while `source` is still there.
Refusal replace_file(const std::string& source, const std::string& target);

/// Removes a file.
Refusal remove_file(const std::string& path);

// ---- Advice in the host's words (posix_advice.cc, win32_advice.cc) ----

/// A path as one word of the host's shell, quoted only where it needs to be.
std::string quoted_path(const std::string& path);

/// The command that makes a directory and any missing ones above it.
std::string make_directory_command(const std::string& path);

/// What gives a list with LF line ends the CR LF ones a run reads.
std::string mend_line_ends_command(const std::string& list);

/// The command that starts a position file anew at the first entry.
std::string start_position_command(const std::string& position_file);

/// The command that makes a list of one entry (text without quotes or special characters).
std::string make_list_command(const std::string& list, const std::string& entry);

/// What lets the board's user write a file that it may not write now.
std::string make_writable_advice(const std::string& path);

/// What lets the board's user own a link, so that it is followed.
std::string own_link_advice(const std::string& link);

/// A display file of a board, written as the host writes paths, for the examples.
std::string example_display_path();

/// An example file in a directory, as the host writes paths.
std::string example_file_in(const std::string& directory);

/// A board's directory, written as the host writes paths, for the examples.
std::string example_board_directory();

/// The command that makes a directory the current one, for the examples.
std::string change_directory_command(const std::string& directory);

/// Where the manual of one of the programs is read on this host ("man tavok").
std::string manual_of(const std::string& program);

/// What the host says of a file system that takes no writes: "" where the one holding
/// `path` (a file or directory, existing or not) takes them.
std::string read_only_advice(const std::string& path);

/// The user whose identity a run of root took on (the board directory's owner), as the host
/// names it; empty where the run kept its own.
std::string board_user_taken_on();

}  // namespace platform

// The calls that only the companions make.
#include "platform/companion_calls.h"

#endif
