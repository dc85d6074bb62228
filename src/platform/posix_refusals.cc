// How the POSIX host's error numbers are sorted into the refusals the file layer tells apart.

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix_host.h"

namespace platform {
namespace {

// The last error number sorted as another refusal, for its words.
int last_other_error = 0;

}  // namespace

Refusal refusal_of_host_error(int error) {
  switch (error) {
    case 0: return Refusal::none;
    case ENOENT:
    case ESTALE: return Refusal::not_found;  // a network file system's file that is gone
    case ENOTDIR: return Refusal::path_not_found;
    case EACCES:
    case EPERM: return Refusal::access_denied;
    case EISDIR: return Refusal::is_directory;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return Refusal::sharing_conflict;
    case EROFS: return Refusal::read_only_media;
    case ENOSPC:
    case EDQUOT: return Refusal::no_space;
    case EFBIG: return Refusal::file_too_large;
    case EMFILE:
    case ENFILE: return Refusal::too_many_open;
    case EIO: return Refusal::io_error;
    case ENAMETOOLONG: return Refusal::name_too_long;
    case ENXIO:
    case ENODEV: return Refusal::no_device;
    case ETIMEDOUT: return Refusal::device_timeout;
    case ELOOP: return Refusal::too_many_links;
    case EPIPE: return Refusal::reader_gone;
    default: last_other_error = error; return Refusal::other;
  }
}

std::string words_of_other_refusal() {
  if (last_other_error == 0) return {};
  return std::string(std::strerror(last_other_error)) + " (errno " +
         std::to_string(last_other_error) + ")";
}

Refusal posix::refusal_unless(int status) {
  return status == 0 ? Refusal::none : refusal_of_host_error(errno);
}

}  // namespace platform
