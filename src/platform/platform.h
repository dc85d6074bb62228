#ifndef TAVOK_PLATFORM_PLATFORM_H
#define TAVOK_PLATFORM_PLATFORM_H

// Every call to the operating system goes through this interface; one file per host
// implements it (posix.cc, win32.cc). A request that can be refused returns the refusal, or a
// Result that holds the refusal beside the value it produced.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
  too_many_open,     ///< No handle is free.
  io_error,          ///< The device or disk failed.
  name_too_long,     ///< The host finds the name too long.
  no_device,         ///< The device does not exist or is not ready.
  device_timeout,    ///< The device did not answer in time.
  device_fault,      ///< The device reported a write fault.
  out_of_paper,      ///< The printer has no paper.
  not_ready,         ///< The drive is not ready (no disk in it).
  media_error,       ///< The disk's media cannot be read.
  untrusted_link,    ///< A symbolic link of another user, not followed.
  not_a_file,        ///< A FIFO or socket where a file was expected.
  other,             ///< Anything else.
};

/// What a request produced, or why the host refused it (then `value` is its default).
template <typename Value>
struct Result {
  Value value{};                    ///< What the request produced.
  Refusal refusal = Refusal::none;  ///< Why it was refused, or none.
};

/// What a host path names.
enum class EntryKind { missing, file, directory, other };

/// An open file of the host, and what it turned out to be.
struct OpenFile {
  Handle handle = -1;             ///< The host's handle.
  bool character_device = false;  ///< A terminal, the null device, a port.
  bool replaceable = false;       ///< A plain file with one name: no link to it or from it
                                  ///< would be broken by putting another file in its place.
};

/// A new file made to take the place of another.
struct Temporary {
  Handle handle = -1;  ///< Open for writing.
  std::string path;    ///< Where it was made.
};

// ---- Process and console ----

/// The command line after the program's name, as one string.
std::string command_tail(int argc, char** argv);

/// Notes whether standard input and output are the console and turns break-key checking off.
void begin_run();

/// True when standard input was the console at the start of the run.
bool input_is_console();

/// True when standard output was the console at the start of the run.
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

/// Sets back the break-key setting noted by begin_run and ends the process.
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

/// What the host path names.
Result<EntryKind> entry_kind(const std::string& path);

/// An entry of a directory, as the host finds it by a name.
struct Entry {
  std::string spelling;                 ///< How the host spells the entry it found, or empty
                                        ///< when there is none.
  EntryKind kind = EntryKind::missing;  ///< What it names, a symbolic link followed.
  bool is_link = false;                 ///< It is a symbolic link.
};

/// The entry that `name` reaches in a directory by the host's own comparison of names (byte
/// for byte, or without regard to case where the file system does so).
Result<Entry> look_up(const std::string& directory, const std::string& name);

/// Where the path leads when its last component is a symbolic link that may be trusted (one
/// that belongs to the user running the program or to the owner of its directory), followed
/// to the end; the path itself when it is no link or names nothing. A link of anyone else is
/// refused as untrusted_link.
Result<std::string> follow_trusted_link(const std::string& path);

/// The names in a host directory, "." and ".." left out.
Result<std::vector<std::string>> directory_entries(const std::string& path);

/// Opens an existing file for reading only. The path's last component is not followed if it
/// is a link; a FIFO or socket is refused at once, without waiting on it.
Result<OpenFile> open_for_reading(const std::string& path);

/// Opens an existing file for writing only, keeping its contents; its last component is
/// treated as for open_for_reading.
Result<OpenFile> open_for_writing(const std::string& path);

/// Creates a new file with a name of its own in the directory of `target` and opens it for
/// writing, with the owner (or at least the group), the permission bits and the access list
/// of `target` where it exists, or the host's ordinary ones. New files of this kind that a
/// killed run of the same user on the same host left there over a minute ago are removed.
Result<Temporary> create_temporary_beside(const std::string& target);

/// Where a run of an earlier build, killed between the two renames by which it replaced a file,
/// left that file under its backup name beside `name` in the directory, puts it back under
/// `name`; true when it did. (Only the Windows host ever replaced a file in two steps.)
bool restore_interrupted_replacement(const std::string& directory, const std::string& name);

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

/// Writes the bytes, as many as the host takes, and says how many that was.
Result<std::size_t> write_bytes(Handle handle, const char* bytes, std::size_t size);

/// Cuts a disk file to `length` bytes; does nothing for a pipe or a device.
Refusal cut_to_length(Handle handle, std::uint64_t length);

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

/// What lets the board's user write a file that it may not write now.
std::string make_writable_advice(const std::string& path);

/// What lets the board's user own a link, so that it is followed.
std::string own_link_advice(const std::string& link);

/// A display file of a board, written as the host writes paths, for the examples.
std::string example_display_path();

/// An example file in a directory, as the host writes paths.
std::string example_file_in(const std::string& directory);

// ---- For the companion programs ----

/// Makes the directory the process's current directory.
Refusal change_directory(const std::string& path);

/// Makes a directory (its parent must exist); an existing directory is no refusal.
Refusal make_directory(const std::string& path);

/// True when the user running the program may make files in the directory.
bool directory_takes_new_files(const std::string& path);

/// The words of the command line after the program's name, each in UTF-8.
std::vector<std::string> command_words(int argc, char** argv);

/// Text in the encoding of the process's locale (UTF-8) as CP437 bytes: each character as
/// itself, or as its nearest CP437 spelling ("—" as "-"). `unstorable` receives the position
/// (counted from 1, in characters) of the first one that has neither, or 0 when all could be
/// stored. (In posix_text.cc and win32_text.cc, which only the companions link.)
std::string to_cp437(std::string_view text, std::size_t& unstorable);

}  // namespace platform

#endif
