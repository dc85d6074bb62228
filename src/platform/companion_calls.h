#ifndef TAVOK_PLATFORM_COMPANION_CALLS_H
#define TAVOK_PLATFORM_COMPANION_CALLS_H

// The part of the platform interface that only tavok-list and tavok-view call: their
// directories, the hold on a board, their standard streams, the list editor's files and
// editor, and text from the locale. platform.h includes it at its end; include platform.h.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- For the companion programs ----

/// Makes the directory the process's current directory.
Refusal change_directory(const std::string& path);

/// Makes a directory (its parent must exist); an existing directory is no refusal.
Refusal make_directory(const std::string& path);

/// True when the user running the program may make files in the directory.
bool directory_takes_new_files(const std::string& path);

/// Makes a directory and every missing one above it, as mkdir -p does; an existing directory
/// is no refusal. On a refusal `refused` receives the directory that could not be made.
Refusal make_directories(const std::string& path, std::string& refused);

/// Takes the hold on a directory that a companion keeps while it changes the files in it, so
/// that no other run's change crosses it: waits at most `seconds` while another process has it,
/// then gives sharing_conflict. The hold lasts until release_directory or the process's end.
/// Where the file system keeps no holds, and on Windows, none is taken and none refused
/// (the handle is then -1). (posix_board_hold.cc, win32_board_hold.cc)
Result<Handle> hold_directory(const std::string& path, double seconds);

/// Lets a hold that hold_directory took go.
void release_directory(Handle hold);

/// Moves the file at `source` to the name `target`, never in the place of a file there: false
/// (and `source` left as it is) where a file has that name already. Where the file system has
/// no hard links, the name is looked at first, then renamed to; a hold on the directory keeps
/// other companions from crossing that.
Result<bool> move_to_new_name(const std::string& source, const std::string& target);

/// Which standard streams were closed when the program started.
struct ClosedStreams {
  bool input = false;   ///< Standard input.
  bool output = false;  ///< Standard output.
  bool error = false;   ///< Standard error.
};

/// Opens the null device on each standard stream that is closed, so that no file the program
/// opens takes its place, and says which ones were.
ClosedStreams open_closed_standard_streams();

/// Writes all the bytes to standard output, or says why the host took fewer.
Refusal write_standard_output(std::string_view bytes);

/// Closes standard output, and says what the host said of it (a file system may report a
/// failed write only here).
Refusal close_standard_output();

/// The words of the command line after the program's name, each in UTF-8.
std::vector<std::string> command_words(int argc, char** argv);

// ---- The list editor's files and editor (posix_editor.cc, win32_editor.cc) ----

/// A directory of the running user's alone for files a companion keeps between its runs, made
/// where missing: its path, or an empty path and what is wrong.
struct PrivateDirectory {
  std::string path;     ///< The directory, or empty.
  std::string problem;  ///< Why there is none, naming the directory and what to do.
};

/// The companion's private directory (POSIX: $XDG_STATE_HOME or ~/.local/state, then the
/// program's name, mode 0700 and the user's own, or refused, as it is where a directory or link
/// on its way from the root is another user's or writable by others than its owner, a sticky
/// one of root's aside; Windows: under %LOCALAPPDATA%).
PrivateDirectory private_directory(const std::string& program);

/// Writes a new file readable by its user alone in a private directory, in place of any of
/// that name (a link in its place is replaced, never followed): whole, or not at all (it is
/// written under the name with ".new" added, flushed, and renamed into place).
Refusal write_private_file(const std::string& path, std::string_view bytes);

/// The bytes of a file of the user's own in a private directory (a link is not followed);
/// no_space where it holds more than `limit`.
Result<std::string> read_private_file(const std::string& path, std::size_t limit);

/// The command that edits a file.
struct EditorCommand {
  std::string command;   ///< The program and its first arguments, as the variable holds them.
  std::string named_by;  ///< The variable that named it, or empty for the default.
};

/// The user's editor: $VISUAL, else $EDITOR, where set to more than blanks; else `editor`
/// where the search path has it, else `vi` (Windows: Notepad).
EditorCommand editor_command();

/// How an editor's run ended.
struct EditorEnd {
  bool started = false;             ///< The program could be started.
  Refusal refusal = Refusal::none;  ///< Why it could not be started.
  int status = -1;                  ///< Its exit status, or -1 where a signal ended it.
  int signal = 0;                   ///< The signal that ended it, or 0.
};

/// The command that removes two files, in the host's shell.
std::string remove_files_command(const std::string& one, const std::string& other);

/// Runs the editor on the file, with no shell between, the keys that interrupt going to the
/// editor alone, and waits for it to end.
EditorEnd run_editor(const std::vector<std::string>& words, const std::string& file);

/// Text in the encoding of the process's locale (UTF-8) as CP437 bytes: each character as
/// itself, or as its nearest CP437 spelling ("—" as "-"). `unstorable` receives the position
/// (counted from 1, in characters) of the first one that has neither, or 0 when all could be
/// stored. (In posix_text.cc and win32_text.cc, which only the companions link.)
std::string to_cp437(std::string_view text, std::size_t& unstorable);

}  // namespace platform

#endif
