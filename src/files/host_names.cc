#include "files/host_names.h"

#include <algorithm>

#include "files/refusals.h"
#include "platform/platform.h"

namespace {

Text lower_case(const Text& text) {
  Text result = text;
  for (char& byte : result) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return result;
}

// The entry of a directory that the component reaches, if any. The spellings that win
// outright, the lower-case one and the component's own, are looked up first (a host that
// keeps one listing of each directory answers from it); the whole listing is searched only
// when neither answers, or when both do (two entries, or a file system that ignores case and
// answers to both: its listing holds the spelling it stores).
std::optional<platform::Entry> find_entry(const std::string& directory, const Text& component,
                                          const Site& site) {
  Text lowered = lower_case(component);
  platform::Entry lower =
      value_or_raise(platform::look_up(directory, platform::host_form_of(lowered)),
                     FileActivity::looking_up, site, directory);
  platform::Entry exact = lower;
  if (lowered != component) {
    exact = value_or_raise(platform::look_up(directory, platform::host_form_of(component)),
                           FileActivity::looking_up, site, directory);
  }
  if (lower.spelling.empty() != exact.spelling.empty() || lower.spelling == exact.spelling) {
    if (!exact.spelling.empty()) return exact;
    if (!lower.spelling.empty()) return lower;
  }
  std::optional<std::string> best =
      best_match(value_or_raise(platform::directory_entries(directory), FileActivity::looking_up,
                                site, directory),
                 component);
  if (!best) return std::nullopt;
  if (*best == exact.spelling) return exact;
  if (*best == lower.spelling) return lower;
  platform::Entry entry = value_or_raise(platform::look_up(directory, *best),
                                         FileActivity::looking_up, site, directory);
  if (entry.spelling.empty()) return std::nullopt;  // gone since the directory was listed
  return entry;
}

}  // namespace

bool host_entry_matches(const std::string& entry, const Text& component) {
  Text dos = platform::dos_form_of(entry);
  if (dos.empty()) return false;  // a name no DOS program could spell
  std::optional<Text> shortened = short_component(upper_case(dos));
  return shortened && *shortened == component;
}

std::optional<std::string> best_match(const std::vector<std::string>& entries,
                                      const Text& component) {
  const std::string* first = nullptr;
  const std::string* lower = nullptr;
  Text lowered = lower_case(component);
  for (const std::string& entry : entries) {
    if (!host_entry_matches(entry, component)) continue;
    Text dos = platform::dos_form_of(entry);
    if (dos == component) return entry;
    if (dos == lowered) lower = &entry;
    if (first == nullptr || entry < *first) first = &entry;
  }
  if (lower != nullptr) return *lower;
  if (first != nullptr) return *first;
  return std::nullopt;
}

HostLocation locate(const ResolvedName& name, const Site& site) {
  const char drive = name.drive;
  std::vector<std::string> path;
  std::size_t last = name.components.size();
  path.reserve(last);
  for (std::size_t i = 0; i < last; ++i) {
    const NameComponent& component = name.components[i];
    bool is_file = i + 1 == last;
    if (component.from_host) {
      // The current directory as the host gave it: a directory, so not looked at again.
      path.push_back(component.text);
      if (is_file) return {platform::host_path(drive, path), true};
      continue;
    }
    std::string directory = platform::host_path(drive, path);
    std::optional<platform::Entry> entry = find_entry(directory, component.text, site);
    if (!entry) {
      path.push_back(platform::host_form_of(lower_case(component.text)));
      if (is_file) return {platform::host_path(drive, path), false};
      std::string missing = platform::host_path(drive, path);
      for (std::size_t rest = i + 1; rest + 1 < last; ++rest)
        path.push_back(platform::host_form_of(lower_case(name.components[rest].text)));
      raise_failure(failure::path_not_found, site, missing,
                    "no such directory; make it first: " +
                        platform::make_directory_command(platform::host_path(drive, path)));
    }
    path.push_back(entry->spelling);
    if (is_file) return {platform::host_path(drive, path), true};
    // A link is followed, where it may be trusted, when the next name is looked up in it.
    if (entry->kind != platform::EntryKind::directory && !entry->is_link) {
      raise_failure(failure::path_not_found, site, platform::host_path(drive, path),
                    "it is a file, not a directory; a directory must stand there");
    }
  }
  // The name ends in the root itself.
  return {platform::host_path(drive, path), true};
}
