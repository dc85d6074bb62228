#include "platform/replacement_policy.h"

#include <set>
#include <vector>

namespace platform {
namespace {

// The directories swept in this run, by the path that each was asked for by.
std::set<std::string> swept;

}  // namespace

bool is_data_backup(const TemporaryName& name) { return name.moved_aside && name.serial == 1; }

bool is_stale_temporary(std::string_view name, long long now, const SweepRules& rules,
                        const FileDate& modified, const ProcessGone& gone) {
  std::optional<TemporaryName> made = parse_temporary_name(name, rules.host);
  if (!made || (rules.keeps_data_backups && is_data_backup(*made))) return false;
  std::optional<long long> written = modified();
  // Written before the limit, compared so that no file's date can overflow the sum.
  return written && *written < now - stale_after_seconds * rules.ticks_per_second &&
         gone(made->process);
}

void sweep_stale_temporaries(const std::string& directory, const SweepRules& rules,
                             const SweepCalls& calls) {
  if (!swept.insert(directory).second) return;
  const long long now = calls.now();
  std::vector<std::string> stale;
  calls.list([&](const std::string& name, const FileDate& modified) {
    if (is_stale_temporary(name, now, rules, modified, calls.gone)) stale.push_back(name);
  });
  for (const std::string& name : stale)
    calls.remove(name);
}

void forget_swept_directories() { swept.clear(); }

}  // namespace platform
