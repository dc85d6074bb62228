#ifndef TAVOK_LIST_DISPLAY_NAME_H
#define TAVOK_LIST_DISPLAY_NAME_H

#include <string>
#include <vector>

#include "shared/text.h"

/// What tavok does with a display path, found by its own name rules on this host.
struct DisplayName {
  std::string written;                ///< The host file (or device) it writes; empty where
                                      ///< the run fails before it.
  bool exists = false;                ///< The file is there already.
  std::vector<std::string> warnings;  ///< What most likely meant something else, or stops the
                                      ///< write; none for a path that is written as given.
};

/// What a run with this display path (as the command line gives it) would write, from the
/// current directory.
DisplayName name_of_display(const Text& display_path);

#endif
