#include "files/refusals.h"

#include "files/advice.h"
#include "shared/failure.h"

using platform::Refusal;

int failure_for(Refusal refusal, FileActivity activity) {
  // Refusals that mean the same whatever the file layer was doing.
  switch (refusal) {
    case Refusal::path_not_found: return failure::path_not_found;
    case Refusal::access_denied:
    case Refusal::is_directory:
    case Refusal::untrusted_link:
    case Refusal::linked_elsewhere:
    case Refusal::movable_link:
    case Refusal::foreign_mount:
    case Refusal::link_loop:
    case Refusal::too_many_links:
    case Refusal::not_a_file: return failure::path_file_access_error;
    case Refusal::sharing_conflict:
    case Refusal::read_only_media: return failure::permission_denied;
    case Refusal::too_many_open: return failure::too_many_files;
    case Refusal::file_too_large: return failure::disk_full;
    case Refusal::io_error:
    case Refusal::reader_gone: return failure::device_io_error;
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
    case FileActivity::writing_disk:
      // A write that the host took short without a reason has run out of room; any other
      // fault while writing, renaming the new file into place included, is the device's.
      return refusal == Refusal::no_space || refusal == Refusal::none ? failure::disk_full
                                                                      : failure::device_io_error;
    case FileActivity::writing_device: return failure::device_io_error;
    case FileActivity::opening_device: return failure::device_unavailable;
  }
  return failure::device_io_error;
}

// Both kinds of separator are recognised on every host. A bare file name gives ".", so messages
// always have a directory to name.
std::string directory_of(const std::string& path) {
  std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return ".";
  // The separator stays when it marks a root: "/tavok.txt" gives "/" and "C:\tavok.txt" gives
  // "C:\", while "/bbs/tavok.txt" gives "/bbs". Cut off there as well, the first would be empty
  // and the second "C:", which is not the root.
  return path.substr(
      0, separator == 0 || (separator == 2 && path[1] == ':') ? separator + 1 : separator);
}

namespace {

// The advice, or where the host has none, the other.
std::string or_else(const std::string& advice, const std::string& other) {
  return advice.empty() ? other : advice;
}

// What a missing file means for what the file layer was doing with `subject`.
std::string not_found_cause(FileActivity activity, const std::string& subject) {
  if (activity == FileActivity::opening_device) return "no such device";
  if (activity == FileActivity::opening_for_reading) {
    // The data files are the only files read, and a run finds them where it was started.
    return missing_data_file_cause(subject);
  }
  return "no such file in " + directory_of(subject);
}

// What a permission refusal means for what the file layer was doing with `subject`.
std::string access_denied_cause(FileActivity activity, const std::string& subject) {
  switch (activity) {
    case FileActivity::creating:
      return "permission denied: " + refused_user() + " may not make files in " +
             directory_of(subject) + "; " +
             or_else(platform::read_only_advice(subject),
                     "give the board's user write access to it");
    case FileActivity::opening_for_writing:
    case FileActivity::writing_disk:
      return "permission denied: " + refused_user() + " may not write it; " +
             or_else(platform::read_only_advice(subject), platform::make_writable_advice(subject));
    case FileActivity::looking_up:
      return "permission denied: " + refused_user() + " may not look into a directory on its path";
    case FileActivity::opening_for_reading:
    case FileActivity::reading:
    case FileActivity::writing_device:
    case FileActivity::opening_device: break;
  }
  return "permission denied: " + refused_user() + " may not use it";
}

}  // namespace

std::string cause_of(Refusal refusal, FileActivity activity, const std::string& subject) {
  switch (refusal) {
    case Refusal::not_found: return not_found_cause(activity, subject);
    case Refusal::path_not_found: return "a directory on its path is missing or is a file";
    case Refusal::access_denied: return access_denied_cause(activity, subject);
    case Refusal::is_directory:
      return "it is a directory; name a file in it, such as " + platform::example_file_in(subject);
    case Refusal::sharing_conflict: return "another program holds the file; try again";
    case Refusal::read_only_media:
      return or_else(platform::read_only_advice(subject), "the file system is read-only");
    case Refusal::no_space:
      return activity == FileActivity::writing_device
                 ? "the device takes no more bytes"
                 : "no space left on the disk; make room on it";
    case Refusal::too_many_open: return "no file handle is free";
    case Refusal::file_too_large:
      return "the file would grow past the file size limit set for this process; raise or lift "
             "the limit where tavok is started";
    case Refusal::io_error: return "the disk or device reported an input/output error";
    case Refusal::name_too_long: return "the host finds the name too long";
    case Refusal::no_device: return "the device does not exist or is not ready";
    case Refusal::device_timeout: return "the device did not answer in time";
    case Refusal::device_fault: return "the device reported a write fault";
    case Refusal::out_of_paper: return "the printer is out of paper";
    case Refusal::not_ready: return "the drive is not ready";
    case Refusal::media_error: return "the disk cannot be read";
    case Refusal::untrusted_link:
      return std::string(
                 "a symbolic link that belongs to another user is not followed (only "
                 "links of this user or of root are); put the file or directory itself "
                 "in its place, or ")
          .append(platform::own_link_advice(subject));
    case Refusal::link_loop:
      return "its symbolic links lead round in a loop; point the link at the file itself";
    case Refusal::too_many_links:
      return "more symbolic links lead to it than the host follows; point the first link at "
             "the file itself";
    case Refusal::reader_gone: return "nothing reads the pipe any more";
    case Refusal::linked_elsewhere:
      return "the file has other names (hard links) and other users can make names in its "
             "directory, so one may be another user's file; it is written only by putting a "
             "new file in its place, and this user may not make files there; give the file one "
             "name, or let the board's user make files in the directory";
    case Refusal::movable_link:
      return "a symbolic link in a directory where other users can move it is not written "
             "through; put the file itself in its place, or make the directory writable only "
             "by the link's owner (or sticky: chmod +t)";
    case Refusal::foreign_mount:
      return "it lies on a FUSE file system that another user mounted, whose server says who "
             "owns its files and may never answer; keep the board's files off that mount";
    case Refusal::not_a_file:
      return "a FIFO or socket stands in its place, and tavok reads and writes plain files "
             "(a display goes to a pipe of this user or of root only while something reads it); "
             "remove it and put the "
             "file there";
    case Refusal::other: {
      std::string words = platform::words_of_other_refusal();
      return words.empty() ? "the host refused" : "the host refused: " + words;
    }
    case Refusal::none: break;
  }
  return "the host refused";
}

// Does nothing for `none`, so a caller can pass on the outcome of a platform call without testing
// it first. For any other refusal the number and the words come from the same pair of arguments,
// which keeps them in agreement.
void raise_if_refused(Refusal refusal, FileActivity activity, const Site& site,
                      const std::string& subject) {
  if (refusal != Refusal::none) {
    raise_failure(failure_for(refusal, activity), site, subject,
                  cause_of(refusal, activity, subject));
  }
}
