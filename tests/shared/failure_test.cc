#include "shared/failure.h"

#include <gtest/gtest.h>

#include <set>

TEST(FailureSite, NamesTheCallAndKeepsItsValue) {
  Site first = Site::current();
  Site second = Site::current();
  EXPECT_NE(site_offset(first), site_offset(second));
  try {
    raise_failure(53, first);
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 53);
    EXPECT_EQ(failure.offset, site_offset(first));
  }
}

TEST(FailureSite, TheSameLineInDifferentSourceFilesNeverCollides) {
  std::set<std::uint16_t> values;
  const char* files[] = {"/x/src/files/text_file.cc",      "/x/src/files/position_file.cc",
                         "/x/src/control/arguments.cc",    "/x/src/display/fit_text.cc",
                         "/x/src/files/one_liner_list.cc", "C:\\x\\src\\shared\\text.cc"};
  for (const char* file : files) {
    for (unsigned line : {1u, 17u, 1023u})
      values.insert(site_offset(file, line));
  }
  EXPECT_EQ(values.size(), std::size(files) * 3);
  // A file whose name merely ends like a listed one is not taken for it.
  EXPECT_NE(site_offset("/x/src/myfiles/text_file.cc", 5),
            site_offset("/x/src/files/text_file.cc", 5));
  // A listed file named from the source folder itself is the same file.
  EXPECT_EQ(site_offset("files/text_file.cc", 5), site_offset("/x/src/files/text_file.cc", 5));
  // A file that is not listed, its name shorter than any listed one, has place 0.
  EXPECT_EQ(site_offset("t.cc", 5), 5u);
}

TEST(FailureText, EveryNumberHasItsFixedText) {
  EXPECT_EQ(failure_text(5), "Illegal function call");
  EXPECT_EQ(failure_text(53), "File not found");
  EXPECT_EQ(failure_text(62), "Input past end of file");
  EXPECT_EQ(failure_text(72), "Disk-media error");
  EXPECT_EQ(failure_text(75), "Path/File access error");
}
