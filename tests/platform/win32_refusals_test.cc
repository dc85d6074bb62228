/*
 * Feeds a table of Windows error codes through platform::refusal_of_host_error and compares each
 * Refusal that comes back with the expected one. Several codes may share one Refusal, as the
 * sharing and lock violations do, and a code without a row of its own is expected to give
 * Refusal::other.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/platform.h"

using platform::Refusal;

TEST(HostErrors, SystemErrorCodesAreSortedIntoRefusals) {
  struct Case {
    // The ERROR_ constants are kept in the host's own DWORD; the loop casts each to int, the type
    // it hands to the function.
    DWORD error;
    Refusal refusal;
  } cases[] = {
      {ERROR_SUCCESS, Refusal::none},
      {ERROR_FILE_NOT_FOUND, Refusal::not_found},
      {ERROR_PATH_NOT_FOUND, Refusal::path_not_found},
      {ERROR_ACCESS_DENIED, Refusal::access_denied},
      {ERROR_SHARING_VIOLATION, Refusal::sharing_conflict},
      {ERROR_LOCK_VIOLATION, Refusal::sharing_conflict},
      {ERROR_UNABLE_TO_REMOVE_REPLACED, Refusal::sharing_conflict},
      {ERROR_UNABLE_TO_MOVE_REPLACEMENT, Refusal::sharing_conflict},
      {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, Refusal::sharing_conflict},
      {ERROR_WRITE_PROTECT, Refusal::read_only_media},
      {ERROR_DISK_FULL, Refusal::no_space},
      {ERROR_HANDLE_DISK_FULL, Refusal::no_space},
      {ERROR_TOO_MANY_OPEN_FILES, Refusal::too_many_open},
      {ERROR_NOT_READY, Refusal::not_ready},
      {ERROR_CRC, Refusal::media_error},
      {ERROR_SECTOR_NOT_FOUND, Refusal::media_error},
      {ERROR_WRITE_FAULT, Refusal::device_fault},
      {ERROR_OUT_OF_PAPER, Refusal::out_of_paper},
      {ERROR_SEM_TIMEOUT, Refusal::device_timeout},
      {ERROR_GEN_FAILURE, Refusal::io_error},
      {ERROR_FILENAME_EXCED_RANGE, Refusal::name_too_long},
      {ERROR_INVALID_DRIVE, Refusal::no_device},
      {ERROR_BAD_UNIT, Refusal::no_device},
      {ERROR_INVALID_PARAMETER, Refusal::other},
      // MoveFileEx over a console's name ("misc\\conin$"): no row of its own, not a full disk.
      {ERROR_BAD_DEV_TYPE, Refusal::other},
  };
  for (const Case& c : cases) {
    // An EXPECT, so a wrong row is reported with its number and the rows after it still run.
    EXPECT_EQ(platform::refusal_of_host_error(static_cast<int>(c.error)), c.refusal)
        << "error " << c.error;
  }
}
