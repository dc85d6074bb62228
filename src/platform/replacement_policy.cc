#include "platform/replacement_policy.h"

#include <set>
#include <vector>

namespace platform {
namespace {

// The directories swept in this run, by the path that each was asked for by.
std::set<std::string> swept;

// This run sweeps the directories of the files it replaces.
bool sweeping = false;

}  // namespace

Result<Temporary> create_under_new_name(const std::string& directory, NewNames& names,
                                        const std::function<Creation(const std::string&)>& create) {
  Result<Temporary> made;
  for (int attempt = 0; attempt < most_name_attempts; ++attempt) {
    std::string name = temporary_name(names.process, ++names.serial, names.host);
    made.value.path = directory + name;
    Creation created = create(name);
    if (created.name_taken) continue;
    made.value.handle = created.handle;
    made.refusal = created.refusal;
    return made;
  }
  made.refusal = Refusal::other;
  return made;
}

bool is_stale_temporary(std::string_view name, long long now, const SweepRules& rules,
                        const FileDate& modified, const ProcessGone& gone) {
  std::optional<TemporaryName> made = parse_temporary_name(name, rules.host);
  if (!made) return false;
  std::optional<long long> written = modified();
  // Written before the limit, compared so that no file's date can overflow the sum.
  return written && *written < now - stale_after_seconds * rules.ticks_per_second &&
         gone(made->process);
}

void sweep_stale_temporaries(const std::string& directory, const SweepRules& rules,
                             const SweepCalls& calls) {
  if (!sweeping || !swept.insert(directory).second) return;
  // The clock is asked only once a name is a new file's: most directories hold none, and the
  // first look at the clock costs a run a page of the host's.
  std::optional<long long> now;
  std::vector<std::string> stale;
  calls.list([&](const std::string& name, const FileDate& modified) {
    if (!parse_temporary_name(name, rules.host)) return;
    if (!now) now = calls.now();
    if (is_stale_temporary(name, *now, rules, modified, calls.gone)) stale.push_back(name);
  });
  for (const std::string& name : stale)
    calls.remove(name);
}

void forget_swept_directories() { swept.clear(); }

void sweep_leftovers_in_this_run() { sweeping = true; }

}  // namespace platform
