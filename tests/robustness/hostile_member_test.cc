// A hostile member of a board's group (a user who may write the board's directory and its
// subdirectories) against root's runs of tavok and of the companions: each attack leaves the
// files outside the board as they were and ends with its status. The cases act as other users
// and skip with a message where the tests do not run as root.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "robustness/shared_host.h"

namespace {

// A directory of root's outside the board that an attack aims at, with one file in it that
// the board's user may write (the owner's master list, say, or its .profile).
struct Outside {
  Board place;
  Outside() {
    ::chmod(place.path().c_str(), 0755);
    place.write("secret", "the owner's own\n");
    own(place.at("secret"), board_user, 0644);
  }
  // What it holds: its names and the bytes of its file.
  std::string snapshot() const {
    std::string seen;
    for (const std::string& name : place.names())
      seen += name + ";";
    return seen + place.read("secret").value_or("(gone)");
  }
};

// Makes a symbolic link that belongs to the member.
void members_link(const std::string& target, const std::string& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
  own(link, other_member, 0);
}

// One attack: what the member plants in the board, and root's run that must not fall for it.
struct Attack {
  const char* what;
  std::function<void(const Board& board, const Outside& outside)> plant;
  bool companion;                  // tavok-list, else tavok
  std::vector<std::string> words;  // "{board}" stands for the board's path
  int status;
  const char* said;  // a part of what the run says on standard error
};

std::vector<std::string> with_board(const std::vector<std::string>& words, const Board& board) {
  std::vector<std::string> filled;
  for (std::string word : words) {
    if (auto at = word.find("{board}"); at != std::string::npos) word.replace(at, 7, board.path());
    filled.push_back(word);
  }
  return filled;
}

const char* const not_followed = "a symbolic link that belongs to another user is not followed";

// A subdirectory that the board's group may write, as boards keep their nodes' files.
void group_directory(const Board& board, const std::string& name, const Identity& owner) {
  board.make_directory(name);
  own(board.at(name), owner, 0775);
}

}  // namespace

TEST(HostileMember, RootsRunsFollowNoLinkOfTheMemberOutOfTheBoard) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  const Attack attacks[] = {
      {"the companion's -C through a link to another directory",
       [](const Board& board, const Outside& outside) {
         members_link(outside.place.path(), board.at("node2"));
       },
       true,
       {"-C", "{board}/node2", "init"},
       1,
       not_followed},
      {"init's missing directories made through a link",
       [](const Board& board, const Outside& outside) {
         members_link(outside.place.path(), board.at("nodes"));
       },
       true,
       {"-C", "{board}/nodes/node3", "init"},
       1,
       not_followed},
      {"the owner's link to its master list, moved by the member where the display goes",
       [](const Board& board, const Outside& outside) {
         group_directory(board, "misc", board_user);
         ASSERT_EQ(::symlink(outside.place.at("secret").c_str(), board.at("misc/show.ans").c_str()),
                   0);
         own(board.at("misc/show.ans"), board_user, 0);
       },
       false,
       {"8 misc/show.ans"},
       75,
       "where other users can move it"},
      {"a hard link to root's link (made where fs.protected_hardlinks is 0)",
       [](const Board& board, const Outside& outside) {
         // Made by root here: the state is the same as the member's `ln -P`, and the host's
         // setting for every other user stays as it is.
         ASSERT_EQ(
             ::symlink(outside.place.at("secret").c_str(), outside.place.at("root's link").c_str()),
             0);
         ASSERT_EQ(::linkat(AT_FDCWD, outside.place.at("root's link").c_str(), AT_FDCWD,
                            board.at("show.ans").c_str(), 0),
                   0);
       },
       false,
       {"8 show.ans"},
       75,
       not_followed},
      {"a hard link to the owner's file in a directory the run cannot make files in",
       [](const Board& board, const Outside& outside) {
         board.make_directory("misc");
         own(board.at("misc"), other_member, 0755);
         ASSERT_EQ(::link(outside.place.at("secret").c_str(), board.at("misc/show.ans").c_str()),
                   0);
       },
       false,
       {"8 misc/show.ans"},
       75,
       "other names (hard links)"},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.what);
    Outside outside;
    Board board;
    set_up_group_board(board, board_user.uid);
    attack.plant(board, outside);
    const std::string before = outside.snapshot();
    std::vector<std::string> words = with_board(attack.words, board);
    Finished run = attack.companion ? run_program(TAVOK_LIST_BINARY, words, board.path(), "", 20)
                                    : run_program(TAVOK_BINARY, words, board.path(), "", 20);
    EXPECT_EQ(run.status, attack.status) << run.errors;
    EXPECT_NE(run.errors.find(attack.said), std::string::npos) << run.errors;
    EXPECT_EQ(outside.snapshot(), before);
  }
}

TEST(HostileMember, AMembersTwinNeverShadowsTheOwnersFile) {
  SKIP_FOR_WINDOWS_BUILD("other users and owners are the POSIX host's");
  NEEDS_ROOT();
  // A sticky board: the member cannot change the owner's files, only add names of its own.
  Board board;
  set_up_group_board(board, board_user.uid);
  ::chmod(board.path().c_str(), 01775);
  board.write("TAVOK.TXT", "the member's words\r\nEnd\r\n");
  own(board.at("TAVOK.TXT"), other_member, 0664);
  for (const Identity* runner : {static_cast<const Identity*>(nullptr), &board_user}) {
    SCOPED_TRACE(runner == nullptr ? "root" : "the board's user");
    board.write("tavok.pla", " 1 \r\n");
    Finished run = run_as(runner, board);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::string display = board.read("show.ans").value_or("");
    EXPECT_NE(display.find("first"), std::string::npos);
    EXPECT_EQ(display.find("member"), std::string::npos);
  }
}

namespace {

// The member's FUSE file system, mounted on a directory of the member's in the board while
// the object lives; it is stopped and unmounted at the end even where a request hangs.
class MembersMount {
 public:
  MembersMount(const std::string& mountpoint, const std::string& link_target)
      : mountpoint_(mountpoint) {
    server_ = ::fork();
    if (server_ == 0) {
      std::string member = std::to_string(other_member.uid);
      std::string claimed = std::to_string(board_user.uid);
      ::execl(TAVOK_HOSTILE_FUSE_SERVER, TAVOK_HOSTILE_FUSE_SERVER, mountpoint.c_str(),
              member.c_str(), claimed.c_str(), link_target.c_str(), nullptr);
      ::_exit(127);
    }
    // Mounted within ten seconds, or never.
    for (int wait = 0; wait < 200 && !mounted(); ++wait)
      ::usleep(50000);
  }
  ~MembersMount() {
    stop();
    ::umount2(mountpoint_.c_str(), MNT_DETACH);
  }

  // Stops the server: a request it never answered then fails, and its run ends.
  void stop() {
    std::lock_guard<std::mutex> once(stopping_);
    if (server_ > 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
      server_ = -1;
    }
  }
  MembersMount(const MembersMount&) = delete;
  MembersMount& operator=(const MembersMount&) = delete;

  // True when the mount table holds the mount, made by the member.
  bool mounted() const {
    std::string table = read_file("/proc/self/mountinfo").value_or("");
    std::size_t at = table.find(" " + mountpoint_ + " ");
    if (at == std::string::npos) return false;
    std::string line = table.substr(at, table.find('\n', at) - at);
    return line.find("user_id=" + std::to_string(other_member.uid)) != std::string::npos;
  }

 private:
  std::string mountpoint_;
  pid_t server_ = -1;
  std::mutex stopping_;
};

// Stops the member's server once `seconds` have passed, unless let off first: a run that waits
// on a request the server never answers cannot be killed until then.
class Watchdog {
 public:
  Watchdog(MembersMount& mount, int seconds)
      : thread_([this, &mount, seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!woken_.wait_for(lock, std::chrono::seconds(seconds), [this] { return off_; })) {
            mount.stop();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      off_ = true;
    }
    woken_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool off_ = false;
  std::thread thread_;
};

}  // namespace

TEST(HostileMember, NoRunEntersAMembersFuseMount) {
  SKIP_FOR_WINDOWS_BUILD("FUSE mounts are the POSIX host's");
  NEEDS_ROOT();
  if (std::string(TAVOK_HOSTILE_FUSE_SERVER).empty()) {
    GTEST_SKIP() << "the tests' FUSE server needs libfuse3 to build (Debian libfuse3-dev)";
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "this host has no /dev/fuse";
  Outside outside;
  Board board;
  set_up_group_board(board, board_user.uid);
  group_directory(board, "misc", other_member);
  MembersMount mount(board.at("misc"), outside.place.at("secret"));
  if (!mount.mounted()) GTEST_SKIP() << "the member's FUSE file system could not be mounted";
  const std::string before = outside.snapshot();
  // Its server says the board's user owns its link to the owner's file, and never answers a
  // lookup of misc/hang: each run is refused at once, and ends.
  const Attack attacks[] = {
      {"a link that the server says the owner made",
       nullptr,
       false,
       {"8 misc/show.ans"},
       75,
       "FUSE file system that another user mounted"},
      {"a lookup that the server never answers",
       nullptr,
       false,
       {"8 misc/hang/show.ans"},
       75,
       "FUSE file system that another user mounted"},
      {"the companion's -C into the mount",
       nullptr,
       true,
       {"-C", "{board}/misc/hang", "init"},
       1,
       "FUSE file system that another user mounted"},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.what);
    std::vector<std::string> words = with_board(attack.words, board);
    Watchdog watchdog(mount, 25);
    Finished run = attack.companion ? run_program(TAVOK_LIST_BINARY, words, board.path(), "", 20)
                                    : run_program(TAVOK_BINARY, words, board.path(), "", 20);
    EXPECT_EQ(run.signal, 0) << "killed after 20 seconds";
    EXPECT_EQ(run.status, attack.status) << run.errors;
    EXPECT_NE(run.errors.find(attack.said), std::string::npos) << run.errors;
  }
  // A root run whose current directory is the mount takes on no owner that its server names.
  Watchdog watchdog(mount, 25);
  Finished inside = run_program(TAVOK_BINARY, {"8 show.ans"}, board.at("misc"), "", 20);
  EXPECT_EQ(inside.signal, 0) << "killed after 20 seconds";
  EXPECT_EQ(inside.status, 70);
  EXPECT_NE(inside.errors.find("tavok: the current directory: Permission denied"),
            std::string::npos)
      << inside.errors;
  // Nor does a run of the board's user there ask the server for any file; its mounter's own
  // runs there are not refused for it.
  struct Insider {
    const Identity* who;
    bool refused;
  } insiders[] = {{&board_user, true}, {&other_member, false}};
  for (const Insider& insider : insiders) {
    SCOPED_TRACE(insider.who->uid);
    Finished run =
        run_program_as(*insider.who, program_for_others(), {"8 show.ans"}, board.at("misc"), 20);
    EXPECT_EQ(run.signal, 0) << "killed after 20 seconds";
    if (insider.refused) {
      EXPECT_EQ(run.status, 75) << run.errors;
    }
    EXPECT_EQ(run.errors.find("another user mounted") != std::string::npos, insider.refused)
        << run.errors;
  }
  EXPECT_EQ(outside.snapshot(), before);
}

TEST(HostileMember, AGroupOfTheOwnersOwnLetsNoOneElseMoveItsLinks) {
  SKIP_FOR_WINDOWS_BUILD("other users, owners and links are the POSIX host's");
  NEEDS_ROOT();
  if (!std::filesystem::exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare is not installed";
  // A host that gives each user a group of its own (umask 002): a board writable by the
  // owner's group is writable by the owner alone. The runs see account files of their own,
  // bound over the host's in a mount namespace of their own.
  Board accounts;
  accounts.write("passwd",
                 "root:x:0:0::/root:/bin/sh\nowner:x:20001:20041::/:/bin/sh\n"
                 "member:x:20002:20010::/:/bin/sh\n");
  accounts.write("group", "root:x:0:\nowner:x:20041:\nboard:x:20010:member\n");
  const struct {
    const char* what;
    unsigned group;
    int status;
  } cases[] = {{"the owner's own group", 20041, 0}, {"a group with another member", 20010, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    ASSERT_EQ(::chown(board.path().c_str(), board_user.uid, c.group), 0);
    ASSERT_EQ(::chmod(board.path().c_str(), 0775), 0);
    board.make_directory("data");
    own(board.at("data"), board_user, 0755);
    board.write("tavok.txt", good_list);
    board.write("data/position", " 1 \r\n");
    own(board.at("data/position"), board_user, 0644);
    ASSERT_EQ(::symlink("data/position", board.at("tavok.pla").c_str()), 0);
    own(board.at("tavok.pla"), board_user, 0);
    Finished run = run_program(
        "/usr/bin/unshare",
        {"--mount", "--propagation", "private", "sh", "-c",
         "mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/group || exit 125\n"
         "exec \"$3\" \"$4\"",
         "sh", accounts.at("passwd"), accounts.at("group"), TAVOK_BINARY, "8 show.ans"},
        board.path());
    if (run.status == 125 || run.errors.starts_with("unshare:")) {
      GTEST_SKIP() << "this host gives no mount namespace of its own: " << run.errors;
    }
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(board.read("data/position"), c.status == 0 ? " 2 \r\n" : " 1 \r\n");
  }
}
