// The advice of a failed run of root names the user it acted as, and a file system mounted
// read-only is called that, not a matter of access rights. The cases run as root and skip
// with a message otherwise.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "robustness/shared_host.h"

namespace {

const std::string acting = "the board's user number " + std::to_string(board_user.uid) +
                           ", whom this run of root acts as,";

const std::string read_only =
    "the file system that holds it is mounted read-only: mount it read-write (mount -o "
    "remount,rw), or keep the file on one that is";

// A directory bound read-only over another, for as long as it lives.
struct ReadOnlyView {
  ReadOnlyView(const std::string& source, const std::string& target) : target(target) {
    bound = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    ok = bound &&
         ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyView() {
    if (bound) ::umount2(target.c_str(), MNT_DETACH);
  }
  ReadOnlyView(const ReadOnlyView&) = delete;
  ReadOnlyView& operator=(const ReadOnlyView&) = delete;
  std::string target;
  bool bound = false;
  bool ok = false;
};

}  // namespace

TEST(RootAdvice, ARefusalNamesTheBoardsUserTheRunActedAs) {
  SKIP_FOR_WINDOWS_BUILD("other users and owners are the POSIX host's");
  NEEDS_ROOT();
  Board board;
  set_up_group_board(board, board_user.uid);
  board.make_directory("roots");  // root's own, 0755
  board.write("roots/show.ans", "old");
  struct Case {
    std::string arguments;
    std::string errors;
  } cases[] = {
      {"8 roots/new.ans", "tavok: " + board.at("roots/new.ans") +
                              ": Path/File access error: permission denied: " + acting +
                              " may not make files in " + board.at("roots") +
                              "; give the board's user write access to it\n"},
      {"8 roots/show.ans", "tavok: " + board.at("roots/show.ans") +
                               ": Path/File access error: permission denied: " + acting +
                               " may not write it; give the board's user write access to it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Finished finished = run_as(nullptr, board, c.arguments);
    EXPECT_EQ(finished.status, 75);
    EXPECT_EQ(finished.errors, c.errors);
  }
  // A run of the board's user itself says "this user".
  Finished own = run_as(&board_user, board, "8 roots/show.ans");
  EXPECT_EQ(own.errors, "tavok: " + board.at("roots/show.ans") +
                            ": Path/File access error: permission denied: this user may not "
                            "write it; give the board's user write access to it\n");
}

TEST(RootAdvice, AReadOnlyFileSystemIsSaidToBeMountedSo) {
  SKIP_FOR_WINDOWS_BUILD("wine reports a read-only mount as access denied");
  NEEDS_ROOT();
  // The board, and the same directory again through a mount that takes no writes.
  Board board;
  set_up_group_board(board, board_user.uid);
  board.write("show.ans", "old");  // root's own: the board's user may not write it
  Board view;
  ReadOnlyView mounted(board.path(), view.path());
  if (!mounted.ok) GTEST_SKIP() << "cannot mount a directory read-only on this machine";
  // A data file, which the board's user may write but the mount does not take.
  Finished data = run_as(nullptr, view, "8 " + board.at("fresh.ans"));
  EXPECT_EQ(data.status, 70);
  EXPECT_EQ(data.errors,
            "tavok: " + view.at("tavok.pla") + ": Permission denied: " + read_only + "\n");
  // The display file, which the board's user may not write on any mount: the read-only mount
  // is what to mend first, so no change of rights is advised.
  Finished display = run_as(nullptr, board, "8 " + view.at("show.ans"));
  EXPECT_EQ(display.status, 75);
  EXPECT_EQ(display.errors, "tavok: " + view.at("show.ans") +
                                ": Path/File access error: permission denied: " + acting +
                                " may not write it; " + read_only + "\n");
  EXPECT_EQ(board.read("show.ans"), "old");
}
