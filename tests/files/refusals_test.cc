/*
 * Two table-driven tests pin down how a refusal by the host is reported. The first passes a
 * refusal and the activity it interrupted to failure_for and compares the failure number. The
 * second passes the same kind of pair, with a file path, to cause_of and compares the whole
 * message, whose ending depends on the directories of the machine running the test.
 */
#include "files/refusals.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::Refusal;

// The number depends on the pair, not on the refusal alone. Refusal::other gives 53 when opening
// for reading, 67 when opening for writing, 75 when creating, 57 when reading or writing to disk
// and 76 when looking up. Likewise no_space is 67 while creating but 61 once bytes are being
// written.
TEST(Refusals, HostRefusalsBecomeTheFileLayersFailureNumbers) {
  struct Case {
    Refusal refusal;
    FileActivity activity;
    int number;
  } cases[] = {
      {Refusal::not_found, FileActivity::opening_for_reading, 53},
      {Refusal::other, FileActivity::opening_for_reading, 53},
      {Refusal::path_not_found, FileActivity::opening_for_reading, 76},
      {Refusal::path_not_found, FileActivity::creating, 76},
      {Refusal::access_denied, FileActivity::opening_for_reading, 75},
      {Refusal::access_denied, FileActivity::opening_for_writing, 75},
      {Refusal::access_denied, FileActivity::creating, 75},
      {Refusal::is_directory, FileActivity::opening_for_writing, 75},
      {Refusal::sharing_conflict, FileActivity::opening_for_writing, 70},
      {Refusal::read_only_media, FileActivity::creating, 70},
      {Refusal::read_only_media, FileActivity::writing_disk, 70},
      {Refusal::no_space, FileActivity::creating, 67},
      {Refusal::no_space, FileActivity::writing_disk, 61},
      {Refusal::none, FileActivity::writing_disk, 61},
      {Refusal::file_too_large, FileActivity::writing_disk, 61},
      {Refusal::other, FileActivity::writing_disk, 57},  // renaming the new file included
      {Refusal::too_many_open, FileActivity::opening_for_reading, 67},
      {Refusal::too_many_open, FileActivity::creating, 67},
      {Refusal::other, FileActivity::opening_for_writing, 67},
      {Refusal::other, FileActivity::creating, 75},
      {Refusal::io_error, FileActivity::reading, 57},
      {Refusal::io_error, FileActivity::writing_disk, 57},
      {Refusal::other, FileActivity::reading, 57},
      {Refusal::none, FileActivity::writing_device, 57},
      {Refusal::name_too_long, FileActivity::opening_for_reading, 64},
      {Refusal::no_device, FileActivity::opening_device, 68},
      {Refusal::device_timeout, FileActivity::writing_device, 24},
      {Refusal::other, FileActivity::looking_up, 76},
      {Refusal::device_fault, FileActivity::writing_device, 25},
      {Refusal::out_of_paper, FileActivity::writing_device, 27},
      {Refusal::not_ready, FileActivity::opening_for_reading, 71},
      {Refusal::media_error, FileActivity::reading, 72},
      {Refusal::untrusted_link, FileActivity::looking_up, 75},
      {Refusal::link_loop, FileActivity::opening_for_reading, 75},
      {Refusal::too_many_links, FileActivity::opening_for_writing, 75},
      {Refusal::reader_gone, FileActivity::writing_device, 57},
  };
  for (const Case& c : cases) {
    // A mismatch does not end the loop, so one run reports each wrong row. The message prints both
    // inputs as integers because the expected number cannot identify the row: 75, for one, is
    // shared by several pairs.
    EXPECT_EQ(failure_for(c.refusal, c.activity), c.number)
        << "refusal " << static_cast<int>(c.refusal) << ", activity "
        << static_cast<int>(c.activity);
  }
}

TEST(Refusals, AMissingFileNamesItsDirectoryAsTheHostWritesIt) {
  const std::string look_here =
      "; a run reads the list and the position file in its current directory: cd to the "
      "board's directory first";
  struct Case {
    const char* file;
    // The directory as it must appear in the message: a root keeps its separator ("/" or "C:\"),
    // other directories lose theirs, and a bare file name gives ".".
    const char* directory;
  } cases[] = {{"/no-such-board/tavok.txt", "/no-such-board"},
               {"/tavok.txt", "/"},
               {"C:\\NOBOARD\\TAVOK.TXT", "C:\\NOBOARD"},
               {"C:\\TAVOK.TXT", "C:\\"},
               {"tavok.txt", "."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Where the directory can be looked into and holds neither file, a board may be made.
    std::error_code error;
    // The overload taking an error code returns false instead of throwing when the path cannot be
    // examined, so a missing directory simply means that no hint about making a board is expected.
    bool listed = std::filesystem::is_directory(c.directory, error);
    EXPECT_EQ(cause_of(Refusal::not_found, FileActivity::opening_for_reading, c.file),
              std::string("no such file in ") + c.directory + look_here +
                  (listed ? ", or make a new board here: tavok-list init" : ""));
  }
}
