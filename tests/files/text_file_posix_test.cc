// The file layer's cases that need the POSIX host: devices, permissions, small disks.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "files/text_file.h"
#include "support/board.h"
#include "support/failure_matchers.h"
#include "support/small_disk.h"

namespace {

// Works in a directory for a while, then goes back where it was: off a small disk before
// the disk is unmounted, and never into a directory already removed.
class InsideDirectory {
 public:
  // previous_ is filled before the body changes directory, so it names the place to go back to. If
  // the change throws, no destructor runs and the process stays where it was.
  explicit InsideDirectory(const std::string& path)
      : previous_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
  }
  ~InsideDirectory() {
    std::error_code ignored;
    // The form that takes an error_code reports a failure there instead of throwing; an exception
    // leaving a destructor would end the program.
    std::filesystem::current_path(previous_, ignored);
  }
  InsideDirectory(const InsideDirectory&) = delete;
  InsideDirectory& operator=(const InsideDirectory&) = delete;

 private:
  std::string previous_;
};

}  // namespace

TEST(TextFilePosix, ReadOnlyFilesAndDirectoriesArePathFileAccessErrors) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anything";
  Board board;
  board.write("f.txt", "x");
  InsideBoard inside(board);
  ::chmod(board.at("f.txt").c_str(), 0444);
  EXPECT_FAILURE(75, open_file(file_channel, "f.txt", FileMode::for_writing));
  ::chmod(board.path().c_str(), 0555);
  // A new name needs write permission on the directory, not on a file, so this open comes to 75 by
  // another way than the one above.
  EXPECT_FAILURE(75, open_file(file_channel, "new.txt", FileMode::for_writing));
  ::chmod(board.path().c_str(), 0755);
}

TEST(TextFilePosix, CharacterDevicesGetNoEndMark) {
  Board board;
  InsideBoard inside(board);
  open_file(file_channel, "/dev/null", FileMode::for_writing);
  write_bytes(file_channel, "abc\x1a");
  close_file(file_channel);
  // This is not how the host spells the device, so the open also rests on device paths being
  // matched without regard to case.
  open_file(file_channel, "/DEV/NULL", FileMode::for_reading);
  EXPECT_TRUE(end_of_file(file_channel));
  close_file(file_channel);
}

TEST(TextFilePosix, ClosingEveryFileFinishesChannelsOneTo255AndGivesTheFirstFailure) {
  SmallDisk disk(8);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs on this machine";
  Board board;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(disk.path());
  // The filler asks for more than the disk holds and takes what room there is; its own failed
  // write goes unchecked. Of the three files opened next only full.txt lies on this disk, so only
  // its channel can fail.
  std::ofstream(disk.path() + "/filler", std::ios::binary) << std::string(64 * 1024, 'f');
  open_file(1, board.at("one.txt"), FileMode::for_writing);
  open_file(file_channel, "full.txt", FileMode::for_writing);
  open_file(255, board.at("last.txt"), FileMode::for_writing);
  EXPECT_EQ(host_name(1), board.at("one.txt"));
  EXPECT_EQ(host_name(255), board.at("last.txt"));
  for (int channel : {1, file_channel, 255})
    write_bytes(channel, "x");  // kept until the file is closed
  close_file(1);
  EXPECT_EQ(host_name(1), "");
  EXPECT_EQ(board.read("one.txt"), "x");
  // Channel 1 is closed already. full.txt fails with 61, and the call must still go on to channel
  // 255, whose byte is looked for below.
  EXPECT_EQ(close_every_file(), 61);
  EXPECT_EQ(host_name(255), "");
  EXPECT_EQ(board.read("last.txt"), "x");
  std::filesystem::current_path(previous);
}

TEST(TextFilePosix, APortTheHostLacksIsNamedAsTheHostNamesIt) {
  if (std::filesystem::exists("/dev/lp2")) GTEST_SKIP() << "this machine has a third printer port";
  // The failure is caught by hand because its subject and cause are checked along with its number.
  // LPT ports count from one and the host's lp devices from zero, so LPT3: becomes /dev/lp2.
  try {
    open_file(file_channel, "LPT3:", FileMode::for_writing);
    ADD_FAILURE() << "raised nothing";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 68);
    EXPECT_EQ(failure.subject, "/dev/lp2");
    EXPECT_EQ(failure.cause, "the host has no such port (/dev/lp2)");
  }
}

TEST(TextFilePosix, ADeviceOpenedForReplacingIsWrittenInPlace) {
  Board board;
  InsideBoard inside(board);
  for (const char* name : {"/dev/null", "CONS:"}) {
    open_file(file_channel, name, FileMode::for_replacing);
    write_bytes(file_channel, "");
    close_file(file_channel);
  }
  // Replacing a plain file puts a new file beside the old one until closing; for a device no such
  // file may be left in the current directory.
  EXPECT_TRUE(board.names().empty());
  EXPECT_TRUE(std::filesystem::exists("/dev/null"));
}

TEST(TextFilePosix, AReplacedFileKeepsItsPermissions) {
  Board board;
  board.write("Tavok.Pla", " 7 \r\n");
  ::chmod(board.at("Tavok.Pla").c_str(), 0640);
  InsideBoard inside(board);
  open_file(file_channel, "TAVOK.PLA", FileMode::for_replacing);
  write_bytes(file_channel, " 8 \r\n");
  close_file(file_channel);
  struct stat status {};
  ::stat(board.at("Tavok.Pla").c_str(), &status);
  // st_mode holds the file type as well, so the mask keeps just the nine permission bits. A file
  // newly made under the common umask 022 would show 0644 here, not 0640.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(TextFilePosix, AFullDiskIsDiskFullAndReplacingKeepsTheOldFile) {
  SmallDisk disk(8);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs on this machine";
  InsideDirectory inside(disk.path());
  {
    std::ofstream keep(disk.path() + "/tavok.pla", std::ios::binary);
    keep << " 3 \r\n";
  }
  std::string big(64 * 1024, 'x');

  open_file(file_channel, "show.ans", FileMode::for_writing);
  // 64 KiB is too much to be kept until closing, so the write itself fails, unlike the single byte
  // in the test of close_every_file.
  EXPECT_FAILURE(61, write_bytes(file_channel, big));
  close_all_files();

  // The replacing file fills the disk too, and the position file survives whole.
  std::filesystem::remove(disk.path() + "/show.ans");
  std::ofstream(disk.path() + "/filler", std::ios::binary) << std::string(8 * 1024, 'f');
  open_file(file_channel, "tavok.pla", FileMode::for_replacing);
  // Either the write or the close may be the one to meet the full disk, so both stand inside the
  // try.
  try {
    write_bytes(file_channel, big);
    close_file(file_channel);
    ADD_FAILURE() << "the disk did not fill";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 61);
  }
  // Drops the unfinished replacement instead of swapping it in; the checks below look for the old
  // bytes and for no leftover name.
  close_all_files();
  EXPECT_EQ(read_file(disk.path() + "/tavok.pla"), " 3 \r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "tavok.pla"}));
}

TEST(TextFilePosix, AReadOnlyFileSystemIsPermissionDenied) {
  SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs on this machine";
  // Written before the remount, since afterwards the disk takes no new file.
  std::ofstream(disk.path() + "/tavok.pla", std::ios::binary) << " 3 \r\n";
  ASSERT_TRUE(disk.remount(true));
  {
    InsideDirectory inside(disk.path());
    // The refusal comes at opening, before any byte is written, and is 70 where missing permission
    // bits give 75.
    EXPECT_FAILURE(70, open_file(file_channel, "tavok.pla", FileMode::for_replacing));
    EXPECT_FAILURE(70, open_file(file_channel, "new.ans", FileMode::for_writing));
    EXPECT_FAILURE(70, open_file(file_channel, "tavok.pla", FileMode::for_writing));
  }
  EXPECT_EQ(read_file(disk.path() + "/tavok.pla"), " 3 \r\n");
}

TEST(TextFilePosix, TheCurrentDirectoryListedByARelativeNameIsListedWholeByItsFullName) {
  Board board;
  board.write("f.txt", "x");
  InsideBoard inside(board);
  // Starts without remembered listings, so the look-up by "." is the first to list this directory;
  // the look-up by full name must then find the same file.
  platform::forget_directories();
  ASSERT_EQ(platform::look_up(".", "f.txt").value.kind, platform::EntryKind::file);
  ASSERT_EQ(platform::current_directory('C').refusal, platform::Refusal::none);
  EXPECT_EQ(platform::look_up(board.path(), "f.txt").value.kind, platform::EntryKind::file);
  platform::forget_directories();
}
