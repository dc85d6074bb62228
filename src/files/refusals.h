#ifndef TAVOK_FILES_REFUSALS_H
#define TAVOK_FILES_REFUSALS_H

#include <string>
#include <utility>

#include "platform/platform.h"
#include "shared/failure.h"

/// What the file layer was doing when the host refused.
enum class FileActivity {
  looking_up,           ///< Finding a directory or file of a name.
  opening_for_reading,  ///< Opening an existing file to read it.
  creating,             ///< Creating a file that does not exist yet.
  opening_for_writing,  ///< Opening an existing file to write it.
  reading,              ///< Reading from an open file.
  writing_disk,         ///< Writing to, cutting or closing a disk file.
  writing_device,       ///< Writing to a character device.
  opening_device,       ///< Opening one of the named devices.
};

/// The cause of the diagnostic line where the host gave the program no more memory.
inline constexpr const char* out_of_memory_cause =
    "the host gave the run no more memory; raise the memory limit of whatever starts tavok, or "
    "free memory on the host";

/// The failure number for a host refusal during an activity.
int failure_for(platform::Refusal refusal, FileActivity activity);

/// The directory that holds a host path, as the host writes it ("/" and "C:\\" for a file in
/// the root, "." for a bare name).
std::string directory_of(const std::string& path);

/// What the host's refusal says about `subject` (a host path) and, where the file layer can
/// tell, what to do: the cause of the diagnostic line.
std::string cause_of(platform::Refusal refusal, FileActivity activity, const std::string& subject);

/// Raises the failure for a refusal during an activity on `subject`; does nothing when there
/// is none.
void raise_if_refused(platform::Refusal refusal, FileActivity activity, const Site& site,
                      const std::string& subject);

/// The value that a request of the host produced; raises the failure for its refusal, if any,
/// about the place where the host met it (a link on the way) or else `subject`.
template <typename Value>
Value value_or_raise(platform::Result<Value> result, FileActivity activity, const Site& site,
                     const std::string& subject) {
  raise_if_refused(result.refusal, activity, site, result.at.empty() ? subject : result.at);
  return std::move(result.value);
}

#endif
