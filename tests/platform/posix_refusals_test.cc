/*
 * Checks a table of errno values against the refusal that platform::refusal_of_host_error gives
 * for each: 0 is no refusal, several errors may share one, as EACCES and EPERM share
 * access_denied, and EINVAL falls to other.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/platform.h"

using platform::Refusal;

TEST(HostErrors, ErrnoValuesAreSortedIntoRefusals) {
  struct Case {
    int error;
    Refusal refusal;
  } cases[] = {
      {0, Refusal::none},
      {ENOENT, Refusal::not_found},
      {ENOTDIR, Refusal::path_not_found},
      {EACCES, Refusal::access_denied},
      {EPERM, Refusal::access_denied},
      {EISDIR, Refusal::is_directory},
      {ETXTBSY, Refusal::sharing_conflict},
      {EROFS, Refusal::read_only_media},
      {ENOSPC, Refusal::no_space},
      {EDQUOT, Refusal::no_space},
      {EMFILE, Refusal::too_many_open},
      {ENFILE, Refusal::too_many_open},
      {EIO, Refusal::io_error},
      {ENAMETOOLONG, Refusal::name_too_long},
      {ENXIO, Refusal::no_device},
      {ETIMEDOUT, Refusal::device_timeout},
      {ELOOP, Refusal::too_many_links},
      {EPIPE, Refusal::reader_gone},
      {EINVAL, Refusal::other},
  };
  for (const Case& c : cases) {
    // The loop goes on after a mismatch, so the message names the errno of the row that failed.
    EXPECT_EQ(platform::refusal_of_host_error(c.error), c.refusal) << "errno " << c.error;
  }
}
