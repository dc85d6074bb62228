// tavok-view --png on a shared host: no temporary file of the picture's source is made (the
// drawer reads it from memory), the picture is put in place of its file as tavok puts its own
// (a new file beside it, renamed over it), a link of another user or a device is refused, and
// no signal leaves a file behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/board.h"
#include "support/process.h"
#include "support/small_disk.h"

namespace {

// Runs the built tavok-view with --png and judges each run by its exit status, its exact words on
// standard error and the files it leaves. Each test fills a Board of its own before the run and
// reads it back afterwards, so no test leans on another. A picture that is drawn gives status 0
// and bytes that start as a PNG; a refusal gives status 1 and leaves the earlier bytes alone.
// Tests that need root, POSIX features or a small disk skip themselves where these are lacking.
// The skip below is a macro because GTEST_SKIP returns from the function it stands in, which must
// be the test itself.
#define NEEDS_PICTURES()                                        \
  if (!TAVOK_VIEW_DRAWS_PICTURES) {                             \
    GTEST_SKIP() << "tavok-view was built without libansilove"; \
  }

// A PNG ends with its IEND chunk, whose last eight bytes are the four letters of the type and a
// four-byte checksum; a file cut short lacks them. The size check comes first so that size() - 8
// cannot wrap below zero. An absent file counts as not whole.
bool is_whole_png(const std::optional<std::string>& bytes) {
  return bytes && bytes->rfind("\x89PNG\r\n\x1a\n", 0) == 0 && bytes->size() > 12 &&
         bytes->compare(bytes->size() - 8, 4, "IEND") == 0;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool is_link(const std::string& path) {
  // lstat looks at the link itself; stat would follow it and report on the target.
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string today() {
  std::time_t now = std::time(nullptr);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", std::gmtime(&now));
  return date;
}

// Sets an environment variable for the life of the object.
struct Environment {
  Environment(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, since setenv may invalidate the pointer that
    // getenv gave.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    // A variable that was unset is removed again, not left as an empty string, which getenv would
    // report as set.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(ViewPng, NoTemporaryFileIsMadeAndTheOldNameIsLeftAlone) {
  NEEDS_PICTURES();
  Board board;
  board.make_directory("tmp");
  board.write("victim", "secret\n");
  board.write("in.ans", "x");
  // The name an earlier tavok-view gave its temporary file, which any user could compute.
  std::string output = board.at("out.png");
  // The name is a hash of the output path, the UTC date and the drawn text, all of which another
  // user could know. A link planted there would lead a write through that name into victim.
  std::string old_name = board.at("tmp") + "/tavok-view-" +
                         std::to_string(std::hash<std::string>{}(output + today() + "x\x1b[0m")) +
                         ".ans";
  ASSERT_EQ(::symlink(board.at("victim").c_str(), old_name.c_str()), 0);
  Environment tmpdir("TMPDIR", board.at("tmp"));
  // The run starts in "/", so both paths are given in full.
  Finished drawn = run_program(TAVOK_VIEW_BINARY, {"--png", output, board.at("in.ans")}, "/");
  EXPECT_EQ(drawn.status, 0) << drawn.errors;
  EXPECT_TRUE(is_whole_png(board.read("out.png")));
  EXPECT_EQ(board.read("victim"), "secret\n");
  EXPECT_TRUE(is_link(old_name));
  EXPECT_EQ(board.names(), (std::vector<std::string>{"in.ans", "out.png", "tmp", "victim"}));
}

TEST(ViewPng, ThePictureTakesThePlaceOfItsFileAsTavokPutsItsOwn) {
  NEEDS_PICTURES();
  // A picture with another name is written where it lies in a directory that only the runner
  // may write, and replaced (the other name keeping the old picture) where others may too.
  for (mode_t directory_mode : {0755, 0775}) {
    // The trace prints the mode in decimal: 0755 appears as 493 and 0775 as 509.
    SCOPED_TRACE(directory_mode);
    Board board;
    ASSERT_EQ(::chmod(board.path().c_str(), directory_mode), 0);
    board.write("in.ans", "x");
    board.write("out.png", "old picture");
    ASSERT_EQ(::chmod(board.at("out.png").c_str(), 0640), 0);
    // kept.png is a hard link, a second name of the same file. It tells the two ways of writing
    // apart: writing in place changes what both names show, while a rename over out.png leaves
    // kept.png with the old bytes.
    ASSERT_EQ(::link(board.at("out.png").c_str(), board.at("kept.png").c_str()), 0);
    Finished drawn = run_program(TAVOK_VIEW_BINARY, {"--png", "out.png", "in.ans"}, board.path());
    EXPECT_EQ(drawn.status, 0) << drawn.errors;
    EXPECT_TRUE(is_whole_png(board.read("out.png")));
    if (directory_mode == 0755) {
      EXPECT_EQ(board.read("kept.png"), board.read("out.png"));
    } else {
      EXPECT_EQ(board.read("kept.png"), "old picture");
    }
    struct stat status {};
    ASSERT_EQ(::stat(board.at("out.png").c_str(), &status), 0);
    // When the picture is a new file, it has to be given this mode expressly; 0640 differs from
    // the usual 0644, so a default would be noticed.
    EXPECT_EQ(status.st_mode & 0777, 0640u);  // the mode it had
    EXPECT_EQ(board.names(), (std::vector<std::string>{"in.ans", "kept.png", "out.png"}));
  }
}

TEST(ViewPng, ALinkOfAnotherUserAndAFifoAreRefused) {
  NEEDS_PICTURES();
  SKIP_FOR_WINDOWS_BUILD("it has no POSIX links");
  Board board;
  board.write("in.ans", "x");
  board.write("victim", "secret\n");
  ASSERT_EQ(::chmod(board.at("victim").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(board.at("pipe").c_str(), 0600), 0);
  // Opening a FIFO to write normally blocks until a reader comes, and none does here, so the run
  // is given a limit of 10.
  Finished fifo = run_program(TAVOK_VIEW_BINARY, {"--png", "pipe", "in.ans"}, board.path(), "", 10);
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.errors,
            "tavok-view: pipe: not a plain file; give the path of the PNG file to write\n");
  // A link of the runner's own is followed: its target is replaced in its own directory.
  ASSERT_EQ(::symlink("victim", board.at("own.png").c_str()), 0);
  Finished own = run_program(TAVOK_VIEW_BINARY, {"--png", "own.png", "in.ans"}, board.path());
  EXPECT_EQ(own.status, 0) << own.errors;
  EXPECT_TRUE(is_link(board.at("own.png")));
  EXPECT_TRUE(is_whole_png(board.read("victim")));
  // The checks above have already run for every user; only the rest of the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  // The run through own.png turned victim into a picture, so its text is put back before the next
  // check.
  board.write("victim", "secret\n");
  ASSERT_EQ(::symlink("victim", board.at("planted.png").c_str()), 0);
  // lchown changes the owner of the link; chown would follow it and give away victim instead. The
  // program still runs as root, which could write victim, so only the link's owner can be the
  // ground for refusing.
  ASSERT_EQ(::lchown(board.at("planted.png").c_str(), 20003, 20030), 0);
  Finished planted =
      run_program(TAVOK_VIEW_BINARY, {"--png", "planted.png", "in.ans"}, board.path());
  EXPECT_EQ(planted.status, 1);
  EXPECT_EQ(planted.errors,
            "tavok-view: planted.png: a symbolic link of another user, not followed\n");
  EXPECT_EQ(board.read("victim"), "secret\n");
  EXPECT_TRUE(is_link(board.at("planted.png")));
}

TEST(ViewPng, NoSignalLeavesAFileBehind) {
  NEEDS_PICTURES();
  SKIP_FOR_WINDOWS_BUILD("it has no POSIX signals");
  Board board;
  std::string art;
  // Three thousand coloured rows give the program enough work for signals to land at different
  // stages of it. Row 13, for example, gets colour 13 % 8 = 5, written as "\x1b[1;35m".
  for (int row = 0; row < 3000; ++row)
    art += "\x1b[1;3" + std::to_string(row % 8) + "m\xdb\xdb\xb2\xb1\xb0 row " +
           std::to_string(row) + "\r\n";
  board.write("in.ans", art);
  // Delays of 0, 3 and so on up to 57 ms, with three signals each, make 60 runs on one board. A
  // stray file from one run would therefore be seen in the later ones too.
  for (int delay_ms = 0; delay_ms < 60; delay_ms += 3) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      pid_t child = ::fork();
      if (child == 0) {
        // The child leaves by _exit if a call fails, so that it never runs on into the rest of the
        // test or flushes the parent's buffered output a second time.
        if (::chdir(board.path().c_str()) != 0) ::_exit(125);
        ::execl(TAVOK_VIEW_BINARY, TAVOK_VIEW_BINARY, "--png", "out.png", "in.ans",
                static_cast<char*>(nullptr));
        ::_exit(126);
      }
      // A child that has already finished stays unreaped until the wait below, so its process
      // number cannot yet belong to another process when the signal is sent.
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      ::kill(child, signal);
      // The directory is read only after this wait, since a child still running could be in the
      // middle of its work.
      wait_for_child(child, 20);
      std::vector<std::string> names = board.names();
      for (const std::string& name : names)
        EXPECT_TRUE(name == "in.ans" || name == "out.png") << name << " after " << delay_ms;
      std::optional<std::string> picture = board.read("out.png");
      // No picture is right if the signal came before the rename; once a run has finished one,
      // later runs must leave it or put another whole one in its place.
      EXPECT_TRUE(!picture || is_whole_png(picture)) << "a picture half written";
    }
  }
}

TEST(ViewPng, AFullDiskIsSaidAndTheOldPictureKept) {
  NEEDS_PICTURES();
  SKIP_FOR_WINDOWS_BUILD("it draws no pictures");
  SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
  Board board;
  std::string art;
  // The number differs in each row (row 2 shows 15838), which leaves the picture's compression
  // less repetition to use.
  for (int row = 0; row < 2000; ++row)
    art += "\x1b[1;3" + std::to_string(row % 8) + "m" + std::to_string(row * 7919) + "\r\n";
  board.write("in.ans", art);
  std::string output = disk.path() + "/out.png";
  write_file(output, "old picture");
  // The filler takes 40,960 bytes, so that the new picture finds too little room beside the old
  // one.
  write_file(disk.path() + "/filler", std::string(40 * 1024, 'f'));
  Finished drawn = run_program(TAVOK_VIEW_BINARY, {"--png", output, "in.ans"}, board.path());
  EXPECT_EQ(drawn.status, 1);
  EXPECT_EQ(drawn.errors, "tavok-view: " + output +
                              ": Disk full: no space left on the disk; make room on it; " + output +
                              " was left as it was\n");
  EXPECT_EQ(read_file(output), "old picture");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path()))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives names in no set order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "out.png"}));  // nothing left behind
}

TEST(ViewPng, APictureTallerThanOneHoldsIsRefusedAndTheOldOneKept) {
  NEEDS_PICTURES();
  Board board;
  std::string art;
  // The last line also ends in CR LF, yet the report counts 70000 rows: the empty place after it
  // is not a row.
  for (int row = 0; row < 70000; ++row)
    art += "line " + std::to_string(row) + "\r\n";
  board.write("long.ans", art);
  board.write("out.png", "old picture");
  Finished drawn = run_program(TAVOK_VIEW_BINARY, {"--png", "out.png", "long.ans"}, board.path());
  EXPECT_EQ(drawn.status, 1);
  // At 16 pixel rows each, 26214 rows are 419,424 pixel rows, far below a million, so at this
  // width it is not the height limit that binds.
  EXPECT_EQ(drawn.errors,
            "tavok-view: out.png: the screens are 70000 rows, and a picture of 80 columns holds "
            "at most 26214; nothing was drawn; out.png was left as it was; draw fewer files, or "
            "a shorter one\n");
  EXPECT_EQ(board.read("out.png"), "old picture");
  EXPECT_EQ(board.names(), (std::vector<std::string>{"long.ans", "out.png"}));
}

TEST(ViewPng, APictureAsTallAsOneHoldsIsDrawnAndOneRowMoreIsNot) {
  NEEDS_PICTURES();
  // One column wide (its SAUCE record says so), so that the height limit of a picture, a
  // million pixel rows (62,500 rows of 16), binds before its memory does.
  std::string record = "\x1aSAUCE00" + std::string(121, '\0');
  record[95] = 1;  // a character file
  record[96] = 1;  // of ANSI
  record[97] = 1;  // one column
  for (int rows : {62500, 62501}) {
    SCOPED_TRACE(rows);
    Board board;
    std::string art;
    // Counting from 1 writes one line end fewer than there are rows, and the "x" stands on the
    // last: 62,499 line ends give 62,500 rows. One row more makes 1,000,016 pixel rows.
    for (int row = 1; row < rows; ++row)
      art += "\r\n";
    board.write("tall.ans", art + "x" + record);
    Finished drawn = run_program(TAVOK_VIEW_BINARY, {"--png", "out.png", "tall.ans"}, board.path());
    if (rows == 62500) {
      EXPECT_EQ(drawn.status, 0) << drawn.errors;
      EXPECT_EQ(board.read("out.png").value_or("").substr(0, 8), "\x89PNG\r\n\x1a\n");
    } else {
      EXPECT_EQ(drawn.status, 1);
      EXPECT_EQ(drawn.errors,
                "tavok-view: out.png: the screens are 62501 rows, and a picture of 1 columns "
                "holds at most 62500; nothing was drawn; out.png was left as it was; draw fewer "
                "files, or a shorter one\n");
      EXPECT_FALSE(board.read("out.png").has_value());
    }
  }
}

TEST(ViewPng, APictureNamingAFileItShowsIsRefusedAndTheFileKept) {
  NEEDS_PICTURES();
  // The art itself, a second name of it, and a link to it: never drawn over.
  Board board;
  board.write("art.ans", "\x1b[31mart\r\n");
  // A hard link has a path of its own and no target to resolve, so comparing paths would not show
  // that it is the art.
  ASSERT_EQ(::link(board.at("art.ans").c_str(), board.at("ART2.ANS").c_str()), 0);
  ASSERT_EQ(::symlink("art.ans", board.at("link.png").c_str()), 0);
  for (const char* picture : {"art.ans", "ART2.ANS", "link.png"}) {
    SCOPED_TRACE(picture);
    Finished drawn = run_program(TAVOK_VIEW_BINARY, {"--png", picture, "art.ans"}, board.path());
    EXPECT_EQ(drawn.status, 1);
    EXPECT_EQ(drawn.errors, std::string("tavok-view: ") + picture +
                                ": it is art.ans, which tavok-view shows, and the picture would "
                                "be drawn over it; name another file for the picture; " +
                                picture + " was left as it was\n");
    EXPECT_EQ(board.read("art.ans"), "\x1b[31mart\r\n");
  }
}

TEST(ViewPng, APictureThatMayBeWrittenButNotReadIsReplaced) {
  NEEDS_PICTURES();
  SKIP_FOR_WINDOWS_BUILD("it has no POSIX modes");
  // Root may read a file whatever its mode, so the program has to run as an ordinary user to meet
  // the refusal.
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  const Identity board_user{20001, 20010};
  // A trial run finds out whether this user can reach the program at all, so that a closed build
  // directory is not taken for a failure to draw.
  if (run_program_as(board_user, TAVOK_VIEW_BINARY, {"--version"}, "/", 10).status != 0) {
    GTEST_SKIP() << "another user cannot run " << TAVOK_VIEW_BINARY << " where it was built";
  }
  Board board;
  // Putting a new file beside the old one and renaming it needs write permission on the directory,
  // not only on out.png.
  ASSERT_EQ(::chown(board.path().c_str(), board_user.uid, board_user.gid), 0);
  board.write("in.ans", "x");
  board.write("out.png", "old picture");
  ASSERT_EQ(::chown(board.at("out.png").c_str(), board_user.uid, board_user.gid), 0);
  ASSERT_EQ(::chmod(board.at("out.png").c_str(), 0200), 0);
  Finished drawn =
      run_program_as(board_user, TAVOK_VIEW_BINARY, {"--png", "out.png", "in.ans"}, board.path());
  EXPECT_EQ(drawn.status, 0) << drawn.errors;
  EXPECT_TRUE(is_whole_png(board.read("out.png")));
}
