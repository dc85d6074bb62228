#ifndef TAVOK_PLATFORM_REPLACEMENT_POLICY_H
#define TAVOK_PLATFORM_REPLACEMENT_POLICY_H

// The rules by which every host replaces a file through a new one beside it: the name a new
// file gets, and which new files that killed runs left behind a run removes, once a run in
// each directory. The host creates, lists, dates and removes the files, and asks after their
// processes; what it decides is here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "shared/temporary_names.h"

namespace platform {

/// The names that this process gives its new files, one after another.
struct NewNames {
  unsigned long process = 0;  ///< This process.
  std::string host;           ///< This host, as host_for_names gives it.
  unsigned long serial = 0;   ///< The serial of the last name tried.
};

/// So many names in a row are tried, each taken by a file already there, before a new file is
/// given up.
inline constexpr int most_name_attempts = 100;

/// What a host's exclusive creation of a file under one name came to.
struct Creation {
  Handle handle = -1;               ///< The new file, open for writing; or -1.
  Refusal refusal = Refusal::none;  ///< Why the host refused to make it, if it did.
  bool name_taken = false;          ///< A file of that name is there: the next name is tried.
};

/// Creates a new file, by `create`, under the next of `names` that no file has; its path is
/// the name put after `directory` (which ends where a name begins). A refusal other than a
/// name taken ends the tries; most_name_attempts names taken in a row are refused as `other`.
Result<Temporary> create_under_new_name(const std::string& directory, NewNames& names,
                                        const std::function<Creation(const std::string&)>& create);

/// What a host is, as far as its sweep goes.
struct SweepRules {
  std::string host;                ///< This host's name, as host_for_names gives it.
  long long ticks_per_second = 1;  ///< The unit in which the host dates its files.
};

/// When the file of a listed name was last written, in ticks of the host's clock; nothing when
/// it is no file that a sweep removes, or cannot be dated.
using FileDate = std::function<std::optional<long long>()>;

/// True when the process of this number has ended.
using ProcessGone = std::function<bool(unsigned long process)>;

/// True when a listed name is a new file that a killed run on this host left: over
/// stale_after_seconds old at `now` (a live run never holds one so long), and its process gone.
/// `modified` and `gone` are asked only as the rule needs.
bool is_stale_temporary(std::string_view name, long long now, const SweepRules& rules,
                        const FileDate& modified, const ProcessGone& gone);

/// The calls by which a host sweeps one directory.
struct SweepCalls {
  /// The host's clock now, in the ticks of its file dates.
  std::function<long long()> now;
  /// Hands each name that the directory holds, and how to date its file, to `take`.
  std::function<void(const std::function<void(const std::string&, const FileDate&)>& take)> list;
  ProcessGone gone;
  /// Removes the file of a name (one that cannot be removed stays for a later run).
  std::function<void(const std::string& name)> remove;
};

/// Removes the stale new files (is_stale_temporary) that a directory holds, the first time
/// this run asks for the directory by that path, where the run sweeps at all
/// (sweep_leftovers_in_this_run); the names are all listed before any is removed.
void sweep_stale_temporaries(const std::string& directory, const SweepRules& rules,
                             const SweepCalls& calls);

/// Forgets which directories have been swept: a process that goes on past one run's files
/// sweeps them again.
void forget_swept_directories();

}  // namespace platform

#endif
