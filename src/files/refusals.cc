#include "files/refusals.h"

#include "shared/failure.h"

using platform::Refusal;

int failure_for(Refusal refusal, FileActivity activity) {
  // Refusals that mean the same whatever the file layer was doing.
  switch (refusal) {
    case Refusal::path_not_found: return failure::path_not_found;
    case Refusal::access_denied:
    case Refusal::is_directory:
    case Refusal::untrusted_link:
    case Refusal::not_a_file: return failure::path_file_access_error;
    case Refusal::sharing_conflict:
    case Refusal::read_only_media: return failure::permission_denied;
    case Refusal::too_many_open: return failure::too_many_files;
    case Refusal::io_error: return failure::device_io_error;
    case Refusal::name_too_long: return failure::bad_file_name;
    case Refusal::no_device: return failure::device_unavailable;
    case Refusal::device_timeout: return failure::device_timeout;
    case Refusal::device_fault: return failure::device_fault;
    case Refusal::out_of_paper: return failure::out_of_paper;
    case Refusal::not_ready: return failure::disk_not_ready;
    case Refusal::media_error: return failure::disk_media_error;
    case Refusal::none:
    case Refusal::not_found:
    case Refusal::no_space:
    case Refusal::other: break;
  }
  // The rest depend on the activity.
  switch (activity) {
    case FileActivity::looking_up: return failure::path_not_found;
    case FileActivity::opening_for_reading: return failure::file_not_found;
    case FileActivity::creating:
      return refusal == Refusal::no_space ? failure::too_many_files
                                          : failure::path_file_access_error;
    case FileActivity::opening_for_writing:
      return refusal == Refusal::no_space ? failure::disk_full : failure::too_many_files;
    case FileActivity::reading: return failure::device_io_error;
    case FileActivity::writing_disk: return failure::disk_full;
    case FileActivity::writing_device: return failure::device_io_error;
    case FileActivity::opening_device: return failure::device_unavailable;
  }
  return failure::device_io_error;
}

void raise_if_refused(Refusal refusal, FileActivity activity, const Site& site) {
  if (refusal != Refusal::none) raise_failure(failure_for(refusal, activity), site);
}
