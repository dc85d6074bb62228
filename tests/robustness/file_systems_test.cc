// File systems unlike the usual one: a case-blind FAT mounted through FUSE (skipped with a
// message where FUSE or its tools are missing) and lists with holes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "robustness/shared_host.h"

TEST(FileSystems, ACaseBlindFileSystemKeepsTheSpellingsItStores) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::access("/usr/bin/fusefat", X_OK) != 0 ||
      ::access("/sbin/mkfs.fat", X_OK) != 0) {
    GTEST_SKIP() << "needs FUSE, fusefat and mkfs.fat (Debian fusefat, dosfstools)";
  }
  Board board;
  board.make_directory("mnt");
  {
    std::ofstream image(board.at("fat.img"), std::ios::binary);
    image.seekp(4 * 1024 * 1024 - 1);
    image.put('\0');
  }
  ASSERT_EQ(run_program("/sbin/mkfs.fat", {board.at("fat.img")}, board.path()).status, 0);
  // fusefat stays behind as the file system's server: its output must not hold the test's pipe.
  Finished mounted = run_program(
      "/bin/sh", {"-c", "exec /usr/bin/fusefat -o rw+ fat.img mnt >/dev/null 2>&1"}, board.path());
  if (mounted.status != 0) GTEST_SKIP() << "fusefat could not mount: " << mounted.errors;
  std::string fat = board.at("mnt");
  std::ofstream(fat + "/tavok.txt", std::ios::binary) << good_list;
  std::ofstream(fat + "/Tavok.Pla", std::ios::binary) << " 1 \r\n";
  std::ofstream(fat + "/show.ans", std::ios::binary) << "old";
  for (int run = 0; run < 3; ++run) {
    Finished finished = run_program(TAVOK_BINARY, {"8 SHOW.ANS"}, fat);
    EXPECT_EQ(finished.status, 0) << finished.output;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fat))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Tavok.Pla", "show.ans", "tavok.txt"}));
  EXPECT_EQ(read_file(fat + "/Tavok.Pla"), " 1 \r\n");  // 1, 2, credit: back at 1
  run_program("/bin/fusermount", {"-u", fat}, board.path());
}

TEST(FileSystems, ASparseListIsPassedOverItsHolesAtOnce) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  // A member's `truncate -s 1T tavok.txt`, and holes of a terabyte inside a line and between
  // lines: each list gives what the same bytes give with every hole a run of real zero bytes.
  // Reading a terabyte takes minutes, so a run that reads a hole outlasts its time limit of 10
  // seconds and is killed.
  struct Piece {
    off_t at;
    std::string bytes;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    off_t length;  // the whole file, holes included
  } cases[] = {
      {"a terabyte after the list", {{0, "first\r\nsecond\r\n"}}, off_t{1} << 40},
      {"a hole inside a line", {{0, "fir"}, {off_t{1} << 40, "st\r\nsecond\r\nEnd\r\n"}}, 0},
      {"a hole between lines", {{0, "first\r\n"}, {off_t{1} << 40, "second\r\nEnd\r\n"}}, 0},
  };
  const std::string zeros(70000, '\0');  // more than a block of the file layer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board sparse;
    Board dense;
    std::string dense_list;
    {
      int list = ::open(sparse.at("tavok.txt").c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(list, 0);
      for (const Piece& piece : c.pieces) {
        ASSERT_EQ(::pwrite(list, piece.bytes.data(), piece.bytes.size(), piece.at),
                  static_cast<ssize_t>(piece.bytes.size()));
        dense_list += (piece.at > 0 ? zeros : "") + piece.bytes;
      }
      if (c.length > 0) {
        ASSERT_EQ(::ftruncate(list, c.length), 0);
        dense_list += zeros;
      }
      ::close(list);
    }
    dense.write("tavok.txt", dense_list);
    for (const Board* board : {&sparse, &dense})
      board->write("tavok.pla", " 1 \r\n");
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE("run " + std::to_string(run + 1));
      Finished from_sparse = run_as(nullptr, sparse, "8 show.ans", 10);
      Finished from_dense = run_as(nullptr, dense, "8 show.ans", 10);
      EXPECT_EQ(from_sparse.status, from_dense.status);
      EXPECT_EQ(from_sparse.output, from_dense.output);
      EXPECT_EQ(sparse.read("show.ans"), dense.read("show.ans"));
      EXPECT_EQ(sparse.read("tavok.pla"), dense.read("tavok.pla"));
    }
    // The companion that checks a list passes over its holes too (it finds the same faults,
    // a hole counted as fewer zero bytes than it holds).
    Finished checked_sparse = run_program(TAVOK_LIST_BINARY, {"check"}, sparse.path(), "", 10);
    Finished checked_dense = run_program(TAVOK_LIST_BINARY, {"check"}, dense.path(), "", 10);
    EXPECT_EQ(checked_sparse.status, checked_dense.status);
    EXPECT_NE(checked_sparse.output.find("a NUL byte"), std::string::npos) << checked_sparse.output;
  }
}
