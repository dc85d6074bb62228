#ifndef TAVOK_FILES_REFUSALS_H
#define TAVOK_FILES_REFUSALS_H

#include "platform/platform.h"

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

/// The failure number for a host refusal during an activity.
int failure_for(platform::Refusal refusal, FileActivity activity);

#endif
