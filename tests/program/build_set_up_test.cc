// Setting the build up on a machine that lacks an optional package: configuring says what is
// missing and which package brings it, and the program built without it says the same.

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/board.h"
#include "support/process.h"

TEST(BuildSetUp, ABuildWithoutLibansiloveNamesThePackageAtConfigureTimeAndOnPng) {
  SKIP_FOR_WINDOWS_BUILD("the build checked is the Linux one");
  Board board;
  // The system's directories are hidden from the search, as on a machine without the package.
  Finished configured = run_program(
      TAVOK_CMAKE_COMMAND,
      {"-S", TAVOK_SOURCE_DIR, "-B", board.at("build"), "-G", TAVOK_CMAKE_GENERATOR,
       "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=" TAVOK_CXX_COMPILER,
       "-DTAVOK_BUILD_TESTS=OFF",
       "-DCMAKE_IGNORE_PATH=/usr/include;/usr/lib/x86_64-linux-gnu;/lib/x86_64-linux-gnu;"
       "/usr/local/include;/usr/local/lib"},
      board.path(), "", 120);
  ASSERT_EQ(configured.status, 0) << configured.output << configured.errors;
  EXPECT_NE(configured.errors.find("libansilove was not found: tavok-view will draw no pictures"),
            std::string::npos)
      << configured.errors;
  EXPECT_NE(configured.errors.find("apt-get install libansilove-dev"), std::string::npos);

  Finished built =
      run_program(TAVOK_CMAKE_COMMAND, {"--build", board.at("build"), "--target", "tavok-view"},
                  board.path(), "", 600);
  ASSERT_EQ(built.status, 0) << built.output << built.errors;
  board.write("art.ans", "\x1b[1;33mart\x1b[0m\r\n");
  Finished drawn =
      run_program(board.at("build/src/tavok-view"), {"--png", "art.png", "art.ans"}, board.path());
  EXPECT_EQ(drawn.status, 1);
  EXPECT_NE(drawn.errors.find("this build draws no pictures: install libansilove (Debian: "
                              "apt-get install libansilove-dev)"),
            std::string::npos)
      << drawn.errors;
  EXPECT_FALSE(board.read("art.png").has_value());
}

TEST(BuildSetUp, TheTestRunListsEachSkippedTestWithItsReason) {
  SKIP_FOR_WINDOWS_BUILD("the script reads the Linux build's test log");
  // As GoogleTest writes them into ctest's log: a pass, a skip with a reason of two lines, one
  // with lines ending in CR LF as wine's do, and one with no reason.
  Board board;
  board.make_directory("Testing");
  board.make_directory("Testing/Temporary");
  board.write("Testing/Temporary/LastTest.log",
              "[ RUN      ] Rotation.Passes\n[       OK ] Rotation.Passes (3 ms)\n"
              "[ RUN      ] Share.Needs\n/src/tests/a_test.cc:12: Skipped\nneeds root\n"
              "and FUSE\n[  SKIPPED ] Share.Needs (0 ms)\n"
              "[ RUN      ] Wine.Console\r\n/src/tests/b_test.cc:3: Skipped\r\nno console\r\n"
              "[  SKIPPED ] Wine.Console (41 ms)\r\n"
              "/src/tests/c_test.cc:9: Skipped\n\n[  SKIPPED ] Quiet.One (0 ms)\n");
  Finished listed =
      run_program(TAVOK_SOURCE_DIR "/tests/skip-reasons", {board.path()}, board.path());
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(listed.output,
            "3 skipped, each with its reason:\n"
            "  Share.Needs: needs root and FUSE\n"
            "  Wine.Console: no console\n"
            "  Quiet.One: (no reason given)\n");

  board.write("Testing/Temporary/LastTest.log", "[       OK ] Rotation.Passes (3 ms)\n");
  EXPECT_EQ(
      run_program(TAVOK_SOURCE_DIR "/tests/skip-reasons", {board.path()}, board.path()).output, "");
}

TEST(BuildSetUp, TheQuickStartInstallsOnlyPackagesThatCiInstallsToo) {
  // The README's package line is what a fresh machine needs for the two commands; CI starts
  // from a fresh machine too, so every package the README names must be among CI's.
  std::optional<std::string> readme = read_file(TAVOK_SOURCE_DIR "/README.md");
  std::optional<std::string> ci = read_file(TAVOK_SOURCE_DIR "/.ci/run");
  ASSERT_TRUE(readme && ci);
  std::smatch line;
  ASSERT_TRUE(std::regex_search(*readme, line,
                                std::regex("\n    apt-get update && apt-get "
                                           "install -y ([^\n]+)\n")));
  std::smatch list;
  ASSERT_TRUE(std::regex_search(*ci, list, std::regex("\npackages=\\(([^)]*)\\)")));
  std::set<std::string> installed_by_ci;
  std::istringstream ci_words(list[1].str());
  for (std::string word; ci_words >> word;)
    installed_by_ci.insert(word);
  std::istringstream readme_words(line[1].str());
  int named = 0;
  for (std::string package; readme_words >> package; ++named)
    EXPECT_EQ(installed_by_ci.count(package), 1u) << package << " is not installed by .ci/run";
  EXPECT_GE(named, 5) << line[1];
}
