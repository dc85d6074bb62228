/*
 * Words the advice given when a file or directory is not there, and names the user whom the host
 * refused. For a data file it looks at what else the directory holds, to tell a board with one
 * file gone from a run started in the wrong place. For a directory it compares the neighbouring
 * names by their edit distance, to tell a misspelt path from one still to be made. The functions
 * return text or a name and change nothing on the disk.
 */
#include "files/advice.h"

#include <algorithm>

#include "files/host_names.h"
#include "files/refusals.h"
#include "platform/platform.h"

namespace {

// The board's two data files: the name a run opens, the words for it, the DOS form that
// finds it among a directory's entries, and the command that makes it afresh.
struct DataFile {
  const char* name;
  const char* called;  ///< What the file is to the board.
  const char* dos_name;
  std::string (*made_by)(const std::string& path);
};

std::string make_list(const std::string& path) {
  return platform::make_list_command(path, "Welcome to the board!");
}

// missing_data_file_cause takes the row that is not missing as the other file, which is clear only
// while there are exactly two rows.
const DataFile data_files[] = {
    {"tavok.txt", "list", "TAVOK.TXT", make_list},
    {"tavok.pla", "position file", "TAVOK.PLA", platform::start_position_command},
};

// Folds the letters A to Z alone; any other byte stays as it is, whatever the locale.
char folded(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte; }

bool same_without_case(const std::string& one, const std::string& other) {
  // The sizes are compared first because std::equal reads as many bytes of the second name as the
  // first one has.
  return one.size() == other.size() &&
         std::equal(one.begin(), one.end(), other.begin(),
                    [](char a, char b) { return folded(a) == folded(b); });
}

// The edits (a letter added, dropped, changed, or two neighbours swapped) that turn one name
// into the other, without regard to case.
std::size_t edits_between(const std::string& one, const std::string& other) {
  // table[i][j] holds the edits between the first i bytes of one name and the first j of the
  // other, so the last cell is the answer.
  std::vector<std::vector<std::size_t>> table(one.size() + 1,
                                              std::vector<std::size_t>(other.size() + 1));
  // Against an empty beginning, each byte costs one edit.
  for (std::size_t i = 0; i <= one.size(); ++i)
    table[i][0] = i;
  for (std::size_t j = 0; j <= other.size(); ++j)
    table[0][j] = j;
  for (std::size_t i = 1; i <= one.size(); ++i) {
    for (std::size_t j = 1; j <= other.size(); ++j) {
      std::size_t changed = folded(one[i - 1]) == folded(other[j - 1]) ? 0 : 1;
      table[i][j] =
          std::min({table[i - 1][j] + 1, table[i][j - 1] + 1, table[i - 1][j - 1] + changed});
      // A swap counts once, not as two changes: for "tavok" and "tavko" the last cell is
      // table[3][3] + 1 = 1. The tests on i and j keep the indexes two back within range.
      if (i > 1 && j > 1 && folded(one[i - 1]) == folded(other[j - 2]) &&
          folded(one[i - 2]) == folded(other[j - 1])) {
        table[i][j] = std::min(table[i][j], table[i - 2][j - 2] + 1);
      }
    }
  }
  return table[one.size()][other.size()];
}

// The file name at the end of a host path.
std::string base_name_of(const std::string& path) {
  std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// A name in a directory, as the host writes paths.
std::string joined(const std::string& directory, const std::string& name) {
  // The directory's own spelling decides the separator, and one already at its end is not doubled:
  // "/" and "misc" give "/misc".
  char separator = directory.find('\\') != std::string::npos ? '\\' : '/';
  bool ends = !directory.empty() && directory.back() == separator;
  return directory + (ends ? "" : std::string(1, separator)) + name;
}

}  // namespace

std::string missing_data_file_cause(const std::string& subject) {
  const std::string directory = directory_of(subject);
  const std::string not_here = "no such file in " + directory;
  const std::string elsewhere =
      not_here +
      "; a run reads the list and the position file in its current directory: cd to the "
      "board's directory first";
  const DataFile* missing = nullptr;
  const DataFile* other = nullptr;
  for (const DataFile& file : data_files) {
    if (same_without_case(base_name_of(subject), file.name)) missing = &file;
  }
  for (const DataFile& file : data_files) {
    if (missing != nullptr && &file != missing) other = &file;
  }
  // The subject is neither data file, so there is no counterpart to look for.
  if (missing == nullptr || other == nullptr) return elsewhere;
  platform::Result<std::vector<std::string>> entries = platform::directory_entries(directory);
  // A directory that cannot be listed does not show whether a board is here, so making a new one
  // is not suggested.
  if (entries.refusal != platform::Refusal::none) return elsewhere;
  if (!best_match(entries.value, other->dos_name)) {
    return elsewhere + ", or make a new board here: tavok-list init";
  }
  return not_here + "; the board's " + other->called + " is here, but its " + missing->called +
         " is missing; make it: " + missing->made_by(subject);
}

std::string missing_directory_cause(const std::string& parent, const std::string& missing,
                                    const std::string& whole) {
  platform::Result<std::vector<std::string>> entries = platform::directory_entries(parent);
  std::vector<std::string> directories;
  for (const std::string& entry : entries.value) {
    platform::Result<platform::Entry> found = platform::look_up(parent, entry);
    // A link counts as a directory without being followed, so a near name may be a link to
    // something else.
    if (found.value.kind == platform::EntryKind::directory || found.value.is_link)
      directories.push_back(entry);
  }
  if (std::optional<std::string> near = near_name(directories, missing)) {
    return "no such directory, but one of a near name is there, " + joined(parent, *near) +
           ": correct the path to it";
  }
  // The command takes the whole path, so that the directories below the missing one are made too.
  return "no such directory; make it first: " + platform::make_directory_command(whole);
}

std::optional<std::string> near_name(const std::vector<std::string>& entries,
                                     const std::string& name) {
  // Short names allow one edit, since two would match unrelated ones: "MICS" finds "MISC" by one
  // swap.
  std::size_t allowed = name.size() >= 6 ? 2 : 1;
  std::optional<std::string> nearest;
  // Starting one above the limit lets the first acceptable entry win by its edits alone, so
  // nearest is not read while empty.
  std::size_t nearest_edits = allowed + 1;
  for (const std::string& entry : entries) {
    std::size_t edits = edits_between(entry, name);
    // No edits means the same name apart from case, which is no correction to offer.
    if (edits == 0 || edits > allowed) continue;
    if (edits < nearest_edits || (edits == nearest_edits && entry < *nearest)) {
      nearest = entry;
      nearest_edits = edits;
    }
  }
  return nearest;
}

std::string refused_user() {
  std::string taken_on = platform::board_user_taken_on();
  if (taken_on.empty()) return "this user";
  // The closing comma ends the clause about root, so the caller's sentence must go on after it.
  return "the board's user " + taken_on + ", whom this run of root acts as,";
}
