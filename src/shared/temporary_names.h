#ifndef TAVOK_SHARED_TEMPORARY_NAMES_H
#define TAVOK_SHARED_TEMPORARY_NAMES_H

// The names of the new files that take the place of a file being replaced, and the rule by
// which a later run knows one that a killed run left behind. Every host makes and sweeps them
// by these rules; only how it lists a directory, dates a file and asks after a process is its
// own.

#include <optional>
#include <string>
#include <string_view>

/// What a new file's name says: ".tavok-PROCESS-SERIAL@HOST.tmp".
struct TemporaryName {
  unsigned long process = 0;  ///< The process that made it (never 0).
  unsigned long serial = 0;   ///< Its number among that process's new files, from 1.
};

/// A run's new file is older than this only when the run that made it was killed: a live run
/// renames or removes its new file within moments.
inline constexpr long stale_after_seconds = 60;

/// The name of a new file that the process makes in a directory, its serial-th, on this host.
std::string temporary_name(unsigned long process, unsigned long serial, std::string_view host);

/// The host name as it may stand in a file name: letters, digits, '-' and '.' as they are,
/// any other byte as '_', and "localhost" for none.
std::string host_for_names(std::string_view host);

/// A search pattern that every name of a new file made on `host` matches, '*' standing for
/// the process and serial: for a host whose directory search takes one.
std::string temporary_name_pattern(std::string_view host);

/// What a directory entry's name says when it is a new file made on `host` (as
/// host_for_names gives it), or nothing for any other name.
std::optional<TemporaryName> parse_temporary_name(std::string_view name, std::string_view host);

#endif
