#ifndef TAVOK_FILES_ADVICE_H
#define TAVOK_FILES_ADVICE_H

#include <optional>
#include <string>
#include <vector>

/// What to say of a data file (the list or the position file) that a run did not find at
/// `subject`, its host path: which of the board's two files is missing and the command that
/// makes it, or, where neither is there, that a run reads them in its current directory.
std::string missing_data_file_cause(const std::string& subject);

/// What to say of a directory, `missing` in `parent`, that is not there: the directory of a
/// near name beside it, where there is one, else the command that makes `whole` (the
/// missing directory and the ones below it that a name needs).
std::string missing_directory_cause(const std::string& parent, const std::string& missing,
                                    const std::string& whole);

/// The entry whose name is nearest to `name` without being it (one letter added, dropped,
/// changed or two swapped; two of these in a name of six letters or more), compared without
/// regard to case; the first in byte order among equally near ones.
std::optional<std::string> near_name(const std::vector<std::string>& entries,
                                     const std::string& name);

/// Who a refusal of the host refused, for a sentence: "this user", or, where a run of root
/// took on the board directory's owner, that user by name.
std::string refused_user();

#endif
