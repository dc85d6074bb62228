// The functions that usual runs execute are laid out together only where the linker's list
// names them: a function of the program's own that a usual run comes to call, and that the
// list leaves out, lands far from the rest and brings in another piece of code on each run.

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/process.h"

TEST(HotFunctions, EveryOwnFunctionOfAUsualRunIsInTheLinkersList) {
  SKIP_FOR_WINDOWS_BUILD("the list lays out the Linux program's code");
  if (!TAVOK_HOT_LAYOUT) GTEST_SKIP() << "tavok was linked without its hot layout";
  if (!TAVOK_RELEASE_BUILD) GTEST_SKIP() << "the list names the functions of a release build";
  if (::access("/usr/bin/valgrind", X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  Finished checked = run_program(TAVOK_SOURCE_DIR "/bench/list-hot-functions",
                                 {"--check", TAVOK_BUILD_DIR}, TAVOK_BUILD_DIR, "", 120);
  EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
}
