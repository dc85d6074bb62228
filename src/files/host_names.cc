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

// The entry of `directory` that the component reaches, if any.
std::optional<std::string> find_entry(char drive, const std::vector<std::string>& directory,
                                      const Text& component, const Site& site) {
  // An entry spelled exactly like the component, or else in lower case, wins outright: look for
  // those two directly before reading the whole directory.
  std::string directory_path = platform::host_path(drive, directory);
  for (const Text& spelling : {component, lower_case(component)}) {
    std::string found = value_or_raise(platform::entry_spelling(directory_path, spelling),
                                       FileActivity::looking_up, site, directory_path);
    if (!found.empty()) return found;
  }
  return best_match(value_or_raise(platform::directory_entries(directory_path),
                                   FileActivity::looking_up, site, directory_path),
                    component);
}

}  // namespace

bool host_entry_matches(const std::string& entry, const Text& component) {
  std::optional<Text> shortened = short_component(upper_case(entry));
  return shortened && *shortened == component;
}

std::optional<std::string> best_match(const std::vector<std::string>& entries,
                                      const Text& component) {
  const std::string* first = nullptr;
  const std::string* lower = nullptr;
  Text lowered = lower_case(component);
  for (const std::string& entry : entries) {
    if (!host_entry_matches(entry, component)) continue;
    if (entry == component) return entry;
    if (entry == lowered) lower = &entry;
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
  for (std::size_t i = 0; i < last; ++i) {
    const NameComponent& component = name.components[i];
    bool is_file = i + 1 == last;
    if (component.from_host) {
      path.push_back(component.text);
    } else if (std::optional<std::string> entry = find_entry(drive, path, component.text, site)) {
      path.push_back(*entry);
      if (is_file) return {platform::host_path(drive, path), true};
    } else if (is_file) {
      path.push_back(lower_case(component.text));
      return {platform::host_path(drive, path), false};
    } else {
      path.push_back(lower_case(component.text));
      std::string missing = platform::host_path(drive, path);
      for (std::size_t rest = i + 1; rest + 1 < last; ++rest)
        path.push_back(lower_case(name.components[rest].text));
      raise_failure(
          failure::path_not_found, site, missing,
          "no such directory; make it first: mkdir -p " + platform::host_path(drive, path));
    }
    if (!is_file) {
      std::string directory = platform::host_path(drive, path);
      platform::EntryKind kind = value_or_raise(platform::entry_kind(directory),
                                                FileActivity::looking_up, site, directory);
      if (kind != platform::EntryKind::directory) {
        raise_failure(failure::path_not_found, site, directory,
                      "it is a file, not a directory; a directory must stand there");
      }
    }
  }
  // The name ends in the current directory itself, or in a component of it.
  platform::Result<platform::EntryKind> kind =
      platform::entry_kind(platform::host_path(drive, path));
  bool exists =
      kind.value != platform::EntryKind::missing || kind.refusal != platform::Refusal::none;
  return {platform::host_path(drive, path), exists};
}
