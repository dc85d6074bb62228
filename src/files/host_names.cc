#include "files/host_names.h"

#include <algorithm>
#include <utility>

#include "files/advice.h"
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
// outright, the component's own (as written, where rule 8 shortened it) and its lower-case
// one, are looked up by name first; the directory is listed only where they cannot decide
// the choice: neither is there, or the one there belongs to another user, or both answer
// (two entries, or a file system blind to case that answers to both: its listing holds the
// spelling it stores).
std::optional<platform::Entry> find_entry(const std::string& directory,
                                          const NameComponent& component, const Site& site) {
  auto look = [&](const std::string& name) {
    return value_or_raise(platform::look_up(directory, name), FileActivity::looking_up, site,
                          directory);
  };
  const Text& spelling = component.written.empty() ? component.text : component.written;
  Text lowered = lower_case(spelling);
  platform::Entry exact = look(platform::host_form_of(spelling));
  platform::Entry lower = lowered == spelling ? exact : look(platform::host_form_of(lowered));
  bool has_exact = !exact.spelling.empty();
  bool has_lower = !lower.spelling.empty();
  if (has_exact && has_lower && exact.spelling == lower.spelling) return exact;
  if (has_exact != has_lower) {
    if (has_exact && exact.trusted_owner) return exact;
    if (has_lower && lower.trusted_owner) return lower;
  }
  std::vector<std::string> entries = value_or_raise(platform::directory_entries(directory),
                                                    FileActivity::looking_up, site, directory);
  std::optional<std::string> best =
      best_match(entries, component.text, component.written, [&](const std::string& name) {
        if (name == exact.spelling) return exact.trusted_owner;
        if (name == lower.spelling) return lower.trusted_owner;
        platform::Entry entry = look(name);
        return !entry.spelling.empty() && entry.trusted_owner;
      });
  if (!best) return std::nullopt;
  if (*best == exact.spelling) return exact;
  if (*best == lower.spelling) return lower;
  platform::Entry entry = look(*best);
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
                                      const Text& component, const Text& written,
                                      const std::function<bool(const std::string&)>& trusted) {
  std::vector<const std::string*> taking_part;
  for (const std::string& entry : entries) {
    if (host_entry_matches(entry, component)) taking_part.push_back(&entry);
  }
  Text spelling = component;
  if (!written.empty()) {
    std::vector<const std::string*> named;
    for (const std::string* entry : taking_part) {
      if (upper_case(platform::dos_form_of(*entry)) == written) named.push_back(entry);
    }
    if (!named.empty()) {
      taking_part = std::move(named);
      spelling = written;
    }
  }
  if (trusted && taking_part.size() > 1) {
    std::vector<const std::string*> kept;
    for (const std::string* entry : taking_part) {
      if (trusted(*entry)) kept.push_back(entry);
    }
    if (!kept.empty()) taking_part = std::move(kept);
  }
  const std::string* first = nullptr;
  const std::string* lower = nullptr;
  Text lowered = lower_case(spelling);
  for (const std::string* entry : taking_part) {
    Text dos = platform::dos_form_of(*entry);
    if (dos == spelling) return *entry;
    if (dos == lowered) lower = entry;
    if (first == nullptr || *entry < *first) first = entry;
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
    std::optional<platform::Entry> entry = find_entry(directory, component, site);
    if (!entry) {
      path.push_back(platform::host_form_of(lower_case(component.text)));
      if (is_file) return {platform::host_path(drive, path), false};
      std::string missing = platform::host_path(drive, path);
      for (std::size_t rest = i + 1; rest + 1 < last; ++rest)
        path.push_back(platform::host_form_of(lower_case(name.components[rest].text)));
      raise_failure(failure::path_not_found, site, missing,
                    missing_directory_cause(directory, path[i], platform::host_path(drive, path)));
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
