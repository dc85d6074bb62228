#ifndef TAVOK_FILES_HOST_NAMES_H
#define TAVOK_FILES_HOST_NAMES_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/name_rules.h"

/// Where a resolved name lies on the host.
struct HostLocation {
  std::string path;  ///< The host path of the file.
  bool exists;       ///< False when the file is still to be created (spelled in lower case).
};

/// True when the host's directory entry counts as the 8.3 component: its name upper-cased and
/// shortened to 8.3 equals it.
bool host_entry_matches(const std::string& entry, const Text& component);

/// The entry that a component reaches among a directory's entries. Where some matching
/// entries are named as the caller wrote the component (`written`: upper-cased, before rule 8
/// shortened it; empty where it did not), only those take part; among them the ones that
/// `trusted` says belong to the runner, the directory's owner or root come first (where it is
/// given); then the one spelled exactly like the component (as written, where only such
/// entries take part), then the one spelled in lower case, then the first in byte order.
std::optional<std::string> best_match(
    const std::vector<std::string>& entries, const Text& component, const Text& written = {},
    const std::function<bool(const std::string&)>& trusted = nullptr);

/// Finds the host file of a resolved name, looking every component up without regard to case.
/// A missing directory or one that is a plain file is failure 76.
HostLocation locate(const ResolvedName& name, const Site& site = Site::current());

#endif
