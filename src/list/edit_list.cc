// tavok-list edit: the entries opened in the user's editor as UTF-8 with LF line ends, and
// written back as CP437 with CR LF, the End line and what follows it kept as they were. The
// copy lives in a directory of the user's own, never in the board, and is kept where the
// edit cannot go back into the list, for another try.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "display/box.h"
#include "files/text_file.h"
#include "list/board_files.h"
#include "list/commands.h"
#include "list/editable_list.h"
#include "list/list_encoding.h"
#include "list/list_file.h"
#include "list/list_output.h"
#include "platform/platform.h"
#include "shared/text.h"

namespace {

// The most an edit of the list may hold: far more than any list grows to in an editor (its
// UTF-8 takes up to three bytes for each CP437 one), far less than memory.
std::size_t largest_edit(const EditableList& list) {
  return (std::size_t{64} << 20) + 4 * list.bytes.size();
}

// The files of a board's edit in the private directory.
struct EditFiles {
  std::string copy;  ///< The UTF-8 copy the editor changes.
  std::string was;   ///< The copy's mark (see mark_of), then the list as the edit began.
};

// A 64-bit FNV-1a hash of the bytes.
std::uint64_t hash_of(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (unsigned char byte : bytes)
    hash = (hash ^ byte) * 1099511628211u;
  return hash;
}

// The line the `.was` file starts with: the length and hash of the copy as this program last
// wrote or read it, so that a copy cut short, or changed by an editor whose run was cut short,
// is never taken up as the edit.
std::string mark_of(std::string_view copy) {
  char mark[64];
  std::snprintf(mark, sizeof mark, "copy %zu %016llx\n", copy.size(),
                static_cast<unsigned long long>(hash_of(copy)));
  return mark;
}

// A name for the board in the current directory, the same at every try: its last component
// and a hash of its path.
std::string board_key() {
  char drive = platform::current_drive();
  std::string path = platform::host_path(drive, platform::current_directory(drive).value);
  std::uint64_t hash = hash_of(path);
  std::string last = path.substr(path.find_last_of("/\\") + 1);
  std::string key;
  for (char byte : last.substr(0, 32))
    key += std::isalnum(static_cast<unsigned char>(byte)) || byte == '-' ? byte : '_';
  char hex[24];
  std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(hash));
  return (key.empty() ? "board" : key) + hex;
}

// The entries as the editor shows them: each as the characters the board shows, LF after each.
std::string copy_of(const EditableList& list) {
  std::string text;
  for (std::size_t i = 0; i < list.entries; ++i)
    text += shown_as_utf8(list.lines[i].bytes) + "\n";
  return text;
}

// Why an entry of the list could not come back from the editor byte for byte, or empty.
std::string no_round_trip(const EditableList& list) {
  for (std::size_t i = 0; i < list.entries; ++i) {
    if (list.lines[i].bytes.find('\0') != std::string::npos) {
      return std::string(list_name) + ":" + std::to_string(i + 1) +
             ": a NUL byte, which the editor would show as a blank and the board never shows; "
             "remove it first";
    }
  }
  return "";
}

// What `add` stores for a character CP437 lacks, for messages.
std::string what_add_writes(const std::string& character) {
  std::size_t unstorable = 0;
  std::string bytes = platform::to_cp437(character, unstorable);
  return unstorable != 0 ? "add refuses it too"
                         : "add would write \"" + shown_as_utf8(bytes) + "\"";
}

// Why one line of the edit cannot be an entry, or empty; `bytes` receives its CP437 form.
std::string problem_of_line(const std::string& line, std::size_t number, std::string& bytes) {
  Cp437Text cp437 = cp437_of_shown(line);
  if (cp437.at != 0 && cp437.character.empty()) {
    return "character " + std::to_string(cp437.at) + " is no UTF-8: save the file as UTF-8";
  }
  if (cp437.at != 0) {
    return "\"" + cp437.character + "\" has no CP437 form the board could show (" +
           what_add_writes(cp437.character) + "): " + line;
  }
  bytes = cp437.bytes;
  struct Breaking {
    char byte;
    const char* what;
  } constexpr breaking[] = {
      {'\0', "a NUL byte, which tavok drops"},
      {'\r', "CP437's CR, at which tavok ends the line"},
      {'\n', "CP437's LF, which tavok reads as part of the line"},
      {'\x1a', "CP437's end mark 0x1A, after which tavok reads nothing"},
  };
  for (const Breaking& each : breaking) {
    if (std::size_t at = bytes.find(each.byte); at != std::string::npos) {
      return "\"" + shown_as_utf8(bytes.substr(at, 1)) + "\" is " + each.what + ": " + line;
    }
  }
  if (number > 1 && trimmed(bytes) == "End") {
    return "End here would end the list, and the entries after it would never be shown (the "
           "list's own End line comes after the entries)";
  }
  if (bytes.size() > max_line_length) {
    return "a line of " + std::to_string(bytes.size()) +
           " bytes: tavok fails with 5 at a line over " + line_limit_text();
  }
  return "";
}

// The entries of the edited text, or nothing after saying why the edit cannot be the list.
std::optional<std::vector<std::string>> entries_of(const std::string& text,
                                                   const std::string& copy) {
  std::vector<std::string> entries;
  // An editor that marks UTF-8 (Notepad) puts a byte-order mark before the first line.
  std::size_t first = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (std::size_t start = first; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // an editor's CR LF
    std::string bytes;
    if (std::string problem = problem_of_line(line, entries.size() + 1, bytes); !problem.empty()) {
      complain(copy + ":" + std::to_string(entries.size() + 1) + ": " + problem);
      return std::nullopt;
    }
    entries.push_back(bytes);
    start = end + 1;
  }
  if (entries.empty()) {
    complain(copy + ": no entry is left, and tavok fails on a list without one");
    return std::nullopt;
  }
  return entries;
}

// The words of a command as a shell splits plain words: at blanks, tabs and line feeds.
std::vector<std::string> words_of(const std::string& command) {
  std::vector<std::string> words;
  std::size_t start = command.find_first_not_of(" \t\n");
  while (start != std::string::npos) {
    std::size_t end = command.find_first_of(" \t\n", start);
    words.push_back(command.substr(start, end - start));
    start = end == std::string::npos ? end : command.find_first_not_of(" \t\n", end);
  }
  return words;
}

// Says how the editor could not be started.
void tell_editor_failure(const platform::EditorCommand& editor, const platform::EditorEnd& end) {
  std::string program = words_of(editor.command)[0];
  if (!end.started) {
    complain("cannot start the editor \"" + program + "\"" +
             (editor.named_by.empty() ? "" : " that " + editor.named_by + " names") +
             (end.refusal == platform::Refusal::not_found ? ": there is no such program" : "") +
             "; set VISUAL or EDITOR to an editor's command");
  } else if (end.signal != 0) {
    complain("the editor \"" + program + "\" was ended by signal " + std::to_string(end.signal));
  } else {
    complain("the editor \"" + program + "\" ended with status " + std::to_string(end.status));
  }
}

void remove_edit(const EditFiles& files) {
  platform::remove_file(files.copy);
  platform::remove_file(files.was);
}

// Keeps the edited copy for the next run to take up: its mark goes in the `.was` file.
void keep_for_another_try(const EditFiles& files, const EditableList& list,
                          const std::string& copy) {
  if (platform::write_private_file(files.was, mark_of(copy) + list.bytes) !=
      platform::Refusal::none) {
    complain(files.was + ": cannot note the edit to take it up");
  }
  complain(std::string(list_name) + " is left as it was; the edit is kept in " + files.copy +
           ": run tavok-list edit again to take it up");
}

// The board's edit files, a kept edit taken up where the list is as it was then; nothing after
// saying why there is no place for them.
std::optional<EditFiles> prepare_edit(const EditableList& list) {
  platform::PrivateDirectory directory = platform::private_directory("tavok-list");
  if (directory.path.empty()) {
    complain("no place for the copy to edit: " + directory.problem + "; nothing was changed");
    return std::nullopt;
  }
  std::string key =
      directory.path + (directory.path.find('\\') != std::string::npos ? "\\" : "/") + board_key();
  EditFiles files{key + ".txt", key + ".was"};
  platform::Result<std::string> kept = platform::read_private_file(files.copy, largest_edit(list));
  if (kept.refusal == platform::Refusal::none) {
    platform::Result<std::string> was = platform::read_private_file(files.was, largest_edit(list));
    std::string mark = mark_of(kept.value);
    bool of_this_list = was.refusal == platform::Refusal::none && was.value.starts_with("copy ") &&
                        was.value.substr(was.value.find('\n') + 1) == list.bytes;
    if (of_this_list && was.value.starts_with(mark)) {
      say("taking up the edit kept in " + files.copy);
      return files;
    }
    if (of_this_list) {
      complain(files.copy +
               " holds an edit of this board that is not as the last run left it, "
               "and may not be whole (a run was cut short); take what you need "
               "from it, then remove it to start anew: " +
               platform::remove_files_command(files.copy, files.was) + "; nothing was changed");
      return std::nullopt;
    }
    complain(files.copy + " holds an edit of this board begun when " + list_name +
             " was otherwise; take what you need from it, then remove it to start anew: " +
             platform::remove_files_command(files.copy, files.was) + "; nothing was changed");
    return std::nullopt;
  }
  // The mark first: a run cut short before the copy is in place leaves no copy to take up.
  std::string copy = copy_of(list);
  if (platform::Refusal refusal =
          platform::write_private_file(files.was, mark_of(copy) + list.bytes);
      refusal == platform::Refusal::none) {
    refusal = platform::write_private_file(files.copy, copy);
    if (refusal == platform::Refusal::none) return files;
  }
  remove_edit(files);
  complain(files.copy + ": cannot write the copy to edit; nothing was changed");
  return std::nullopt;
}

// Writes the entries back in place of the old ones, before the list's End line and whatever
// follows it, as they were; `copy` is the edit they came from.
int put_back(const EditableList& list, const std::vector<std::string>& entries,
             const EditFiles& files, const std::string& copy) {
  std::string bytes;
  for (const std::string& entry : entries)
    bytes += entry + "\r\n";
  bytes += list.bytes.substr(start_of_line(list, list.entries + 1));
  if (bytes == list.bytes) {
    remove_edit(files);
    say("nothing changed");
    return 0;
  }
  // The editor may take as long as the sysop likes: the board is held only from here.
  if (!hold_board()) {
    keep_for_another_try(files, list, copy);
    return 1;
  }
  if (bytes_of(list_name) != list.bytes) {
    complain(std::string(list_name) +
             " changed while it was being edited, and is left as it "
             "is now; the edit is kept in " +
             files.copy + ": take what you need from it, then remove it: " +
             platform::remove_files_command(files.copy, files.was));
    return 1;
  }
  change_list(bytes);
  say(std::string(list_name) + ": the edit written back, " + std::to_string(entries.size()) +
      (entries.size() == 1 ? " entry" : " entries") + " (there were " +
      std::to_string(list.entries) + ")");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    long width = visible_width(std::string(trimmed(entries[i])));
    if (width > box::text_width) {
      say("entry " + std::to_string(i + 1) + " is " + std::to_string(width) +
          " columns wide and will be cut at " + std::to_string(box::text_width));
    }
  }
  remove_edit(files);
  return 0;
}

}  // namespace

int edit_list(const CommandLine&) {
  std::optional<EditableList> list = list_to_change();
  if (!list) return 1;
  if (std::string problem = no_round_trip(*list); !problem.empty()) {
    complain(problem + "; nothing was changed");
    return 1;
  }
  std::optional<EditFiles> files = prepare_edit(*list);
  if (!files) return 1;
  platform::EditorCommand editor = platform::editor_command();
  platform::EditorEnd end = platform::run_editor(words_of(editor.command), files->copy);
  platform::Result<std::string> text =
      platform::read_private_file(files->copy, largest_edit(*list));
  bool changed = text.refusal == platform::Refusal::none && text.value != copy_of(*list);
  if (!end.started || end.status != 0) {
    tell_editor_failure(editor, end);
    if (changed) {
      keep_for_another_try(*files, *list, text.value);
    } else {
      remove_edit(*files);
      complain(std::string(list_name) + " is left as it was");
    }
    return 1;
  }
  if (text.refusal != platform::Refusal::none) {
    complain(files->copy + ": cannot read the edit back (" +
             (text.refusal == platform::Refusal::no_space
                  ? std::string("it has grown past any list")
                  : "it is no file of this user's") +
             "); " + list_name + " is left as it was");
    remove_edit(*files);
    return 1;
  }
  std::optional<std::vector<std::string>> entries = entries_of(text.value, files->copy);
  if (!entries) {
    keep_for_another_try(*files, *list, text.value);
    return 1;
  }
  return put_back(*list, *entries, *files, text.value);
}
