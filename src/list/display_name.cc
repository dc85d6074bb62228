/*
 * Predicts where a run would write its display file, and gathers what would stop it or surprise
 * the caller as warnings. The upper-cased path is resolved against its drive, located on the host
 * and, where something stands there, opened once to learn what it is; why_unwritable then tries
 * whether this user could write it. cut_components works beside that chain on the path as typed,
 * so its findings survive a Failure in the chain. Their warnings are worded last, because they
 * quote the file finally found.
 */
#include "list/display_name.h"

#include <optional>
#include <utility>

#include "control/report_error.h"
#include "files/host_names.h"
#include "files/name_rules.h"
#include "files/refusals.h"
#include "platform/platform.h"

namespace {

// The components of a caller's name that the 8.3 rule cuts: each as written, and its DOS form.
std::vector<std::pair<Text, Text>> cut_components(const Text& name) {
  std::vector<std::pair<Text, Text>> cut;
  // The drive prefix goes first, or "C:" would count towards the length of the first component.
  Text rest = name.size() >= 2 && name[1] == ':' ? name.substr(2) : name;
  std::size_t start = 0;
  // "/a/b" gives an empty component, then "a" and "b"; start is then 5, past the size of 4, and
  // the loop ends.
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of("/\\", start);
    if (end == Text::npos) end = rest.size();
    Text component = rest.substr(start, end - start);
    if (component != "." && component != "..") {
      std::optional<Text> shortened = short_component(upper_case(component));
      // The comparison is with the upper-cased form, so small letters alone do not count as a cut.
      if (shortened && *shortened != upper_case(component)) cut.emplace_back(component, *shortened);
    }
    start = end + 1;
  }
  return cut;
}

// What keeps this user from writing the display file at `path`, or nothing.
std::optional<std::string> why_unwritable(const std::string& path, platform::EntryKind kind) {
  std::string directory = directory_of(path);
  // This settles an existing file too: it can be replaced through its directory, so its own
  // permissions are not tried.
  if (platform::directory_takes_new_files(directory)) return std::nullopt;
  if (kind == platform::EntryKind::missing) {
    return "this user may not make files in " + directory +
           ", where tavok makes the display file; give the board's user write access to it";
  }
  // Where the directory takes no new file, tavok writes the file itself in place.
  platform::Result<platform::OpenFile> opened = platform::open_for_writing(path);
  if (opened.refusal == platform::Refusal::none) {
    platform::close_handle(opened.value.handle);
    return std::nullopt;
  }
  return "this user may neither replace it (" + directory + " takes no new file) nor write it: " +
         cause_of(opened.refusal, FileActivity::opening_for_writing, path);
}

std::string failure_words(const Failure& failure) {
  std::string line = diagnostic_line(failure);
  // The prefix takes 7 characters and the line end 1, hence 8 off the size: a line of 30
  // characters leaves 22.
  return "tavok fails with " + std::to_string(failure.number) + ": " +
         line.substr(7, line.size() - 8);  // without "tavok: " and the line end
}

}  // namespace

DisplayName name_of_display(const Text& display_path) {
  DisplayName result;
  if (display_path.empty()) {
    result.warnings.push_back(
        "tavok fails with 52: the display file: Bad file name or number: no display file follows "
        "the colour; name it, such as tavok 8 /bbs/misc/oneliner.ans");
    return result;
  }
  Text name = upper_case(display_path);
  std::vector<std::pair<Text, Text>> cut = cut_components(display_path);
  try {
    // The drive counts as missing, with no current directory, until the platform confirms it; a
    // missing drive is not asked for its directory.
    Drive drive{drive_of(name, platform::current_drive()), false, {}};
    drive.exists = platform::drive_exists(drive.letter);
    if (drive.exists) {
      drive.current_directory =
          value_or_raise(platform::current_directory(drive.letter), FileActivity::looking_up,
                         Site::current(), "the current directory");
    }
    ResolvedName resolved = resolve_name(name, drive);
    // A device has no directory or host file to try, so the answer is complete here and counts as
    // existing.
    if (resolved.device != nullptr) {
      result.written = resolved.complete + " (a device)";
      result.exists = true;
      return result;
    }
    HostLocation location = locate(resolved);
    std::string path = location.path;
    platform::EntryKind kind = platform::EntryKind::missing;
    if (location.exists) {
      // Opened as tavok opens it, so that its links are followed, or refused, by tavok's rule.
      platform::Result<platform::OpenFile> opened = platform::open_for_reading(path);
      // Something stands at the path, so it is taken for a file unless the open says directory.
      // Denied reading leaves it a file, since it may still be writable; other refusals go to
      // value_or_raise.
      kind = platform::EntryKind::file;
      if (opened.refusal == platform::Refusal::is_directory) {
        kind = platform::EntryKind::directory;
      } else if (opened.refusal == platform::Refusal::none) {
        // From here on the write test and the messages concern the file that the open reached; an
        // empty path keeps the located one.
        if (!opened.value.path.empty()) path = opened.value.path;
        platform::close_handle(opened.value.handle);
      } else if (opened.refusal != platform::Refusal::access_denied) {
        value_or_raise(opened, FileActivity::looking_up, Site::current(), path);
      }
    }
    result.written = path;
    result.exists = kind != platform::EntryKind::missing;
    if (kind == platform::EntryKind::directory) {
      result.written.clear();
      result.warnings.push_back("tavok fails with 75: " + path +
                                " is a directory; name a file in it, such as " + path +
                                "/oneliner.ans");
    } else if (std::optional<std::string> why = why_unwritable(path, kind)) {
      result.warnings.push_back("tavok cannot write " + path + ": " + *why);
    }
  } catch (const Failure& failure) {
    // An empty name tells the caller, and the cut warnings below, that no file gets written, even
    // if the failure came after the name was set.
    result.written.clear();
    result.warnings.push_back(failure_words(failure));
  }
  std::vector<std::string> cut_warnings;
  for (const auto& [written, shortened] : cut) {
    cut_warnings.push_back("\"" + written + "\" is cut to the DOS name " + shortened +
                           (result.written.empty() ? "" : ", so tavok writes " + result.written) +
                           "; a DOS name is at most 8 characters, a dot and at most 3 more");
  }
  // The cuts go in front, in path order, since a shortened name often explains the warning that
  // follows it.
  result.warnings.insert(result.warnings.begin(), cut_warnings.begin(), cut_warnings.end());
  return result;
}
