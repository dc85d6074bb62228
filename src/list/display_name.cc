#include "list/display_name.h"

#include <optional>

#include "control/report_error.h"
#include "files/host_names.h"
#include "files/name_rules.h"
#include "files/refusals.h"
#include "platform/platform.h"

namespace {

// A component of a caller's name that the 8.3 rule cuts.
struct CutComponent {
  Text written;          ///< As written.
  Text shortened;        ///< Its DOS form.
  std::size_t from_end;  ///< Its place counted from the name's last component, 0 for that.
};

// The components of a caller's name that the 8.3 rule cuts.
std::vector<CutComponent> cut_components(const Text& name) {
  std::vector<CutComponent> cut;
  Text rest = name.size() >= 2 && name[1] == ':' ? name.substr(2) : name;
  std::vector<Text> components;
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find_first_of("/\\", start);
    if (end == Text::npos) end = rest.size();
    components.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < components.size(); ++i) {
    const Text& component = components[i];
    if (component == "." || component == "..") continue;
    std::optional<Text> shortened = short_component(upper_case(component));
    if (shortened && *shortened != upper_case(component))
      cut.push_back({component, *shortened, components.size() - 1 - i});
  }
  return cut;
}

// True when the host path's component at the cut one's place is the one written, but for
// case: the host found the long name by its DOS form, and the cut changes nothing.
bool leads_to_written(const std::string& path, const CutComponent& cut) {
  if (path.empty()) return false;
  std::size_t end = path.size();
  for (std::size_t k = 0; k < cut.from_end; ++k) {
    std::size_t separator = path.find_last_of("/\\", end - 1);
    if (separator == std::string::npos || separator == 0) return false;
    end = separator;
  }
  std::size_t start = path.find_last_of("/\\", end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return upper_case(path.substr(start, end - start)) == upper_case(cut.written);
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
  std::vector<CutComponent> cut = cut_components(display_path);
  try {
    Drive drive{drive_of(name, platform::current_drive()), false, {}};
    drive.exists = platform::drive_exists(drive.letter);
    if (drive.exists) {
      drive.current_directory =
          value_or_raise(platform::current_directory(drive.letter), FileActivity::looking_up,
                         Site::current(), "the current directory");
    }
    ResolvedName resolved = resolve_name(name, drive);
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
      kind = platform::EntryKind::file;
      if (opened.refusal == platform::Refusal::is_directory) {
        kind = platform::EntryKind::directory;
      } else if (opened.refusal == platform::Refusal::none) {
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
    result.written.clear();
    result.warnings.push_back(failure_words(failure));
  }
  std::vector<std::string> cut_warnings;
  for (const CutComponent& each : cut) {
    // Only a cut that leads elsewhere than the name written most likely meant something else.
    if (!result.written.empty() && leads_to_written(result.written, each)) continue;
    cut_warnings.push_back("\"" + each.written + "\" is cut to the DOS name " + each.shortened +
                           (result.written.empty() ? "" : ", so tavok writes " + result.written) +
                           "; a DOS name is at most 8 characters, a dot and at most 3 more");
  }
  result.warnings.insert(result.warnings.begin(), cut_warnings.begin(), cut_warnings.end());
  return result;
}
