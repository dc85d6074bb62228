// The maker's address is checked when the build is set up: one that cannot stand in the credit
// line as written is refused there with its reason, and any other reaches it byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

// Sets a build of tavok up in `directory` with this maker's address.
Finished configure_with_address(const std::string& directory, const std::string& address) {
  return run_program(TAVOK_CMAKE_COMMAND,
                     {"-S", TAVOK_SOURCE_DIR, "-B", directory, "-G", TAVOK_CMAKE_GENERATOR,
                      "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=" TAVOK_CXX_COMPILER,
                      "-DTAVOK_BUILD_TESTS=OFF", "-DTAVOK_MAKER_ADDRESS=" + address},
                     directory, "", 300);
}

}  // namespace

TEST(MakerAddress, OneThatCannotStandInTheCreditLineIsRefusedWhenTheBuildIsSetUp) {
  SKIP_FOR_WINDOWS_BUILD("the build set up is the Linux one");
  struct Row {
    const char* address;
    const char* reason;
  } rows[] = {
      {"dravik\\example", "character 7 (byte 0x5c) is '\\', which no web address holds"},
      {"dravik\"example", "character 7 (byte 0x22) is '\"', which no web address holds"},
      {"dravik|15.example", "character 7 (byte 0x7c) is the start of a colour code"},
      {"dr\xc3\xa4vik.example", "character 3 (byte 0xc3) is not ASCII"},
      {"dravik\texample", "character 7 (byte 0x09) is a control character"},
      {"", "TAVOK_MAKER_ADDRESS is empty"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    Board board;
    Finished configured = configure_with_address(board.path(), row.address);
    EXPECT_NE(configured.status, 0);
    EXPECT_NE(configured.errors.find(row.reason), std::string::npos) << configured.errors;
    EXPECT_FALSE(read_file(board.at("build.ninja")).has_value());
  }
  Board board;
  Finished long_one = configure_with_address(board.path(), std::string(51, 'x'));
  EXPECT_NE(long_one.errors.find("is 51 characters long; the credit line has room for 50"),
            std::string::npos)
      << long_one.errors;
}

TEST(MakerAddress, AnyOtherReachesTheCreditLineByteForByte) {
  SKIP_FOR_WINDOWS_BUILD("the build set up is the Linux one");
  // Every kind of character a web address may hold, those that mean something to C++, to a
  // shell or to CMake's lists among them.
  const std::string address = "dravik.example/a;b?c=$d&e='f'#g%2F(h)*!+,@~[i]:-_";
  Board board;
  board.make_directory("build");
  Finished configured = configure_with_address(board.at("build"), address);
  ASSERT_EQ(configured.status, 0) << configured.errors;
  Finished built =
      run_program(TAVOK_CMAKE_COMMAND, {"--build", board.at("build"), "--target", "tavok"},
                  board.path(), "", 900);
  ASSERT_EQ(built.status, 0) << built.output << built.errors;
  board.write("tavok.txt", "only entry\r\nEnd\r\n");
  board.write("tavok.pla", " 2 \r\n");  // past the last entry: the credit line
  Finished run = run_program(board.at("build/src/tavok"), {"8 show.ans"}, board.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(board.read("show.ans"),
            expected_display(padded("       |15Dravik Software: " + address, 3)));
}
