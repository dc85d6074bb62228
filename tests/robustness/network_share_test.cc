// Several nodes on one board directory that a network share serves: the directory is served
// once, over SFTP or SMB, and mounted twice through FUSE, each mount a node with a host name of
// its own. Runs one after another on alternating nodes rotate exactly; many runs at once on
// both nodes never fail nor lose a file; tavok-list adds entries on one node while the other
// runs; a name that a node's listing lacks is looked for again. A case skips, saying why,
// where the machine lacks FUSE, a client or a server.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/settling.h"
#include "robustness/checks.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const sftp_server = "/usr/lib/openssh/sftp-server";
const char* const list_entries[] = {"one", "two", "three", "four", "five"};
const std::string list_bytes = "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nEnd\r\n";
const std::string credit_line = "       |15Dravik Software: " TAVOK_MAKER_ADDRESS;

// The first of the directories that holds the program, or empty.
std::string find_program(const std::string& name) {
  for (const char* directory : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    std::string path = std::string(directory) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Reaps whatever descendants of the test ended since: a daemon's own children come to the
// test, which is their subreaper.
void reap_orphans() {
  int status = 0;
  while (::waitpid(-1, &status, WNOHANG) > 0) {
  }
}

// What a child does before it runs its program.
struct ChildSetup {
  std::string directory;     ///< Where it runs, or empty.
  std::string log;           ///< Receives its standard output and error.
  std::string host_name;     ///< A host name of its own (a UTS namespace), or none.
  std::string network_of;    ///< The network namespace of this process, or none.
  bool new_network = false;  ///< A network namespace of its own, its loopback up.
  bool own_group = false;    ///< A process group of its own, to be ended as one.
  std::vector<std::pair<std::string, std::string>> environment;  ///< Set before it runs.
};

void bring_loopback_up() {
  int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  struct ifreq request {};
  std::strcpy(request.ifr_name, "lo");
  if (probe < 0 || ::ioctl(probe, SIOCGIFFLAGS, &request) != 0) ::_exit(125);
  request.ifr_flags |= IFF_UP;
  if (::ioctl(probe, SIOCSIFFLAGS, &request) != 0) ::_exit(125);
  ::close(probe);
}

// Starts a program; standard input is the null device.
pid_t start(const std::vector<std::string>& command, const ChildSetup& setup) {
  std::vector<char*> argv;
  for (const std::string& word : command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child != 0) return child;
  if (setup.own_group) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a daemon never outlives a test that was killed
  }
  int null = ::open("/dev/null", O_RDWR);
  int log =
      setup.log.empty() ? null : ::open(setup.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ::dup2(null, STDIN_FILENO);
  ::dup2(log, STDOUT_FILENO);
  ::dup2(log, STDERR_FILENO);
  if (!setup.network_of.empty()) {
    int space = ::open(("/proc/" + setup.network_of + "/ns/net").c_str(), O_RDONLY);
    if (space < 0 || ::setns(space, CLONE_NEWNET) != 0) ::_exit(125);
  }
  if (setup.new_network) {
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(125);
    bring_loopback_up();
  }
  if (!setup.host_name.empty() &&
      (::unshare(CLONE_NEWUTS) != 0 ||
       ::sethostname(setup.host_name.c_str(), setup.host_name.size()) != 0)) {
    ::_exit(125);
  }
  for (const auto& [name, value] : setup.environment)
    ::setenv(name.c_str(), value.c_str(), 1);
  if (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0) ::_exit(126);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// True when the process may take namespaces of its own (a host name, a network).
bool can_take_namespaces() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(::unshare(CLONE_NEWUTS | CLONE_NEWNET) == 0 ? 0 : 1);
  return wait_for_child(child, 5) == 0;
}

// True when a file system other than its parent's is mounted on the directory.
bool is_mount_point(const std::string& directory) {
  struct stat self {
  }, parent{};
  return ::stat(directory.c_str(), &self) == 0 &&
         ::stat((directory + "/..").c_str(), &parent) == 0 && self.st_dev != parent.st_dev;
}

enum class Protocol { sftp, smb };

void PrintTo(Protocol protocol, std::ostream* out) {
  *out << (protocol == Protocol::sftp ? "SFTP" : "SMB");
}

// One board directory served once and mounted on two nodes, all under a temporary directory,
// unmounted and removed again at the end, with every process it started ended.
class SharedBoard {
 public:
  explicit SharedBoard(Protocol protocol) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    root_ = std::filesystem::temp_directory_path() / ("tavok-share-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "served" / "board");
    served_ = (root_ / "served" / "board").string();
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      skip_ = "FUSE is missing (/dev/fuse cannot be opened)";
      return;
    }
    if (find_program("fusermount").empty()) {
      skip_ = "fusermount is missing (package fuse3)";
      return;
    }
    if (!can_take_namespaces()) {
      skip_ = "this process may not take a host name of its own (unshare needs root)";
      return;
    }
    if (protocol == Protocol::sftp) {
      serve_over_sftp();
    } else {
      serve_over_smb();
    }
  }

  ~SharedBoard() {
    for (const std::string& mount : mounts_) {
      run_program(find_program("fusermount"), {"-u", mount}, "/", "", 10);
      if (is_mount_point(mount))
        run_program(find_program("fusermount"), {"-u", "-z", mount}, "/", "", 10);
    }
    for (pid_t group : groups_) {
      ::kill(-group, SIGTERM);
      if (wait_for_child(group, 5) < 0) ::kill(-group, SIGKILL);
    }
    // The daemons' own children end with them; give them a moment and reap them.
    for (int pass = 0; pass < 50; ++pass) {
      reap_orphans();
      bool left = false;
      for (pid_t group : groups_)
        left = left || ::kill(-group, 0) == 0;
      if (!left) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (pid_t group : groups_)
      ::kill(-group, SIGKILL);
    reap_orphans();
    bool mounted = false;
    for (const std::string& mount : mounts_)
      mounted = mounted || is_mount_point(mount);
    std::error_code ignored;
    if (!mounted) std::filesystem::remove_all(root_, ignored);
  }

  SharedBoard(const SharedBoard&) = delete;
  SharedBoard& operator=(const SharedBoard&) = delete;

  /// Why the machine cannot serve and mount the board, or empty.
  const std::string& skip_reason() const { return skip_; }

  /// The board directory as the server holds it.
  const std::string& served() const { return served_; }

  /// The board directory as node 1 or 2 sees it.
  const std::string& node(int number) const { return nodes_[static_cast<std::size_t>(number - 1)]; }

  /// A file outside the board for a run's output.
  std::string log_path(const std::string& name) const { return (root_ / name).string(); }

  /// The bytes of a file in the served directory; nothing when it does not exist.
  std::optional<std::string> read(const std::string& name) const {
    return read_file(served_ + "/" + name);
  }

  /// Writes a file in the served directory.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(served_ + "/" + name, std::ios::binary) << bytes;
  }

  /// The names in the served directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(served_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  /// Starts a program on a node, with the node's host name, in the board directory there.
  pid_t start_on(int number, const std::vector<std::string>& command,
                 const std::string& log) const {
    ChildSetup setup;
    setup.directory = node(number);
    setup.log = log;
    setup.host_name = "node" + std::to_string(number);
    return start(command, setup);
  }

 private:
  // Starts a daemon in the foreground, in a process group of its own.
  pid_t start_daemon(const std::vector<std::string>& command, ChildSetup setup) {
    setup.own_group = true;
    pid_t daemon = start(command, setup);
    ::setpgid(daemon, daemon);
    groups_.push_back(daemon);
    return daemon;
  }

  // Waits until the mount is there, at most ten seconds; else says why not.
  bool await_mount(const std::string& mount, pid_t client, const std::string& log) {
    for (auto deadline = Clock::now() + std::chrono::seconds(10); Clock::now() < deadline;) {
      if (is_mount_point(mount)) {
        mounts_.push_back(mount);
        return true;
      }
      int status = 0;
      if (::waitpid(client, &status, WNOHANG) == client) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    skip_ = "the share could not be mounted on " + mount + ": " + read_file(log).value_or("");
    return false;
  }

  // SFTP with no daemon and no keys: the client's ssh command is a script that runs the
  // server itself.
  void serve_over_sftp() {
    std::string sshfs = find_program("sshfs");
    if (sshfs.empty()) {
      skip_ = "sshfs is missing (package sshfs)";
      return;
    }
    if (::access(sftp_server, X_OK) != 0) {
      skip_ = std::string(sftp_server) + " is missing (package openssh-sftp-server)";
      return;
    }
    std::string wrapper = (root_ / "ssh").string();
    std::ofstream(wrapper) << "#!/bin/sh\nexec " << sftp_server << "\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms(0700));
    for (int number = 1; number <= 2; ++number) {
      std::string mount = (root_ / ("node" + std::to_string(number))).string();
      std::filesystem::create_directories(mount);
      ChildSetup setup;
      setup.log = log_path("sshfs" + std::to_string(number));
      pid_t client =
          start_daemon({sshfs, "-f", "-o", "ssh_command=" + wrapper, "x:" + served_, mount}, setup);
      if (!await_mount(mount, client, setup.log)) return;
      if (!shows_served_files(mount)) {
        skip_ = "the SFTP share does not show on " + mount;
        return;
      }
      nodes_.push_back(mount);
    }
  }

  // An SMB server on the loopback of a network of its own, and a FUSE client for each node.
  void serve_over_smb() {
    std::string smbd = find_program("smbd");
    std::string smbnetfs = find_program("smbnetfs");
    if (smbd.empty() || smbnetfs.empty()) {
      skip_ = "the SMB server or its FUSE client is missing (packages samba, smbnetfs)";
      return;
    }
    std::filesystem::path state = root_ / "samba";
    std::filesystem::create_directories(state);
    std::ofstream(state / "smb.conf")
        << "[global]\n  server role = standalone server\n  disable netbios = yes\n"
           "  smb ports = 445\n  map to guest = bad user\n  interfaces = lo\n"
           "  bind interfaces only = yes\n  oplocks = no\n  level2 oplocks = no\n  smb2 leases = "
           "no\n"
        << "  pid directory = " << state.string() << "\n  lock directory = " << state.string()
        << "\n  state directory = " << state.string() << "\n  cache directory = " << state.string()
        << "\n  private dir = " << state.string() << "\n  log file = " << state.string() << "/log\n"
        << "[board]\n  path = " << served_
        << "\n  read only = no\n  guest ok = yes\n  force user = root\n";
    ChildSetup server;
    server.new_network = true;
    server.log = log_path("smbd");
    pid_t daemon = start_daemon(
        {smbd, "-F", "--no-process-group", "--debug-stdout", "-s", (state / "smb.conf").string()},
        server);
    // The server answers once its share lists.
    std::string smbclient = find_program("smbclient");
    bool answering = false;
    for (auto deadline = Clock::now() + std::chrono::seconds(10);
         !answering && Clock::now() < deadline;) {
      ChildSetup probe;
      probe.network_of = std::to_string(daemon);
      probe.log = log_path("smbclient");
      answering =
          !smbclient.empty() &&
          wait_for_child(start({smbclient, "-N", "//127.0.0.1/board", "-c", "ls"}, probe), 10) == 0;
      if (!answering) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!answering) {
      skip_ = "the SMB server did not answer: " + read_file(server.log).value_or("");
      return;
    }
    for (int number = 1; number <= 2; ++number) {
      std::string name = "node" + std::to_string(number);
      std::filesystem::path home = root_ / (name + "-home");
      std::filesystem::create_directories(home / ".smb");
      std::string config = (home / ".smb" / "smbnetfs.conf").string();
      // A name the server says is missing is believed for 50 ms, not 3 s: long enough
      // for another node's replacement to have ended.
      std::ofstream(config) << "auth \"guest\" \"\"\nsmb_query_browsers false\n"
                               "neg_cache_timeout 50\n";
      std::filesystem::permissions(config, std::filesystem::perms(0600));
      std::string mount = (root_ / name).string();
      std::filesystem::create_directories(mount);
      ChildSetup client;
      client.network_of = std::to_string(daemon);
      client.log = log_path("smbnetfs" + std::to_string(number));
      client.environment = {{"HOME", home.string()}};
      // One request at a time: this client drops its connection to the server when the server
      // refuses a request (a file being replaced, held by the other node), and fails every
      // other request under way on it with EIO.
      pid_t process = start_daemon({smbnetfs, mount, "-f", "-s", "-o", "config=" + config}, client);
      if (!await_mount(mount, process, client.log)) return;
      std::string board = mount + "/127.0.0.1/board";
      if (!shows_served_files(board)) {
        skip_ = "the SMB share does not show on " + mount;
        return;
      }
      nodes_.push_back(board);
    }
  }

  // True once a file written to the served directory can be read through the node's mount
  // twice in a row (a client may fail its first requests while it connects), at most ten
  // seconds.
  bool shows_served_files(const std::string& node) const {
    write(".ready", "ready");
    int good = 0;
    for (auto deadline = Clock::now() + std::chrono::seconds(10);
         good < 2 && Clock::now() < deadline;) {
      good = read_file(node + "/.ready") == "ready" ? good + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::filesystem::remove(served_ + "/.ready");
    return good == 2;
  }

  std::filesystem::path root_;
  std::string served_;
  std::vector<std::string> nodes_;
  std::vector<std::string> mounts_;
  std::vector<pid_t> groups_;
  std::string skip_;
};

// Every display file that a run on the board can write.
std::set<std::string> possible_displays() {
  std::set<std::string> displays;
  for (const char* entry : list_entries)
    displays.insert(expected_display(padded(entry)));
  displays.insert(expected_display(padded(credit_line, 3)));
  return displays;
}

// The names that a run may leave in the board besides the board's own files: none of its own
// temporary files, nor a file that a client moved aside.
std::vector<std::string> strays(const SharedBoard& board, const std::set<std::string>& own) {
  std::vector<std::string> extra;
  for (const std::string& name : board.names()) {
    if (own.count(name) == 0) extra.push_back(name);
  }
  return extra;
}

// The names left besides the board's own once a client has finished closing what it closes
// late (a file moved aside goes when its last holder has closed it), at most two seconds.
std::vector<std::string> settled_strays(const SharedBoard& board,
                                        const std::set<std::string>& own) {
  std::vector<std::string> extra = strays(board, own);
  for (auto deadline = Clock::now() + std::chrono::seconds(2);
       !extra.empty() && Clock::now() < deadline; extra = strays(board, own)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return extra;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : " ") + name;
  return text;
}

// Why runs at once are not measured over SMB here: the machine's kernel has no SMB client,
// and the one FUSE client (smbnetfs) fails requests of its own while a file is replaced.
const char* const smb_client_under_load =
    "runs at once over SMB measure the client here, not tavok: this kernel mounts no SMB share "
    "(no cifs), and smbnetfs drops its server connection whenever the server refuses one "
    "request (an open or a stat of a file that another node is replacing) and fails every "
    "request then under way on that mount with EIO (8 to 88 of 480 runs in 16 at once), and "
    "its library replaces a file by removing it first, so the name is missing on every node "
    "for a moment";

class NetworkShare : public testing::TestWithParam<Protocol> {
 protected:
  void SetUp() override {
    board_ = std::make_unique<SharedBoard>(GetParam());
    if (!board_->skip_reason().empty()) GTEST_SKIP() << board_->skip_reason();
    board_->write("tavok.txt", list_bytes);
    board_->write("tavok.pla", " 1 \r\n");
  }

  void TearDown() override { board_.reset(); }

  // Runs tavok on a node and waits for it, at most 30 seconds: its exit status.
  int run_on(int node, const std::string& display, const std::string& log) {
    return wait_for_child(board_->start_on(node, {TAVOK_BINARY, "8", display}, log), 30);
  }

  std::unique_ptr<SharedBoard> board_;
};

TEST_P(NetworkShare, RunsOnAlternatingNodesRotateExactly) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  // Two turns of the list and two entries more, each run on the other node from the last.
  std::vector<std::string> expected;
  for (int turn = 0; turn < 2; ++turn) {
    for (const char* entry : list_entries)
      expected.push_back(expected_display(padded(entry)));
    expected.push_back(expected_display(padded(credit_line, 3)));
  }
  expected.push_back(expected_display(padded(list_entries[0])));
  expected.push_back(expected_display(padded(list_entries[1])));
  std::string log = board_->log_path("alternating");
  for (std::size_t run = 0; run < expected.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    int node = 1 + static_cast<int>(run % 2);
    ASSERT_EQ(run_on(node, "show.ans", log), 0) << read_file(log).value_or("");
    EXPECT_EQ(board_->read("show.ans").value_or("<missing>"), expected[run]);
  }
  EXPECT_EQ(board_->read("tavok.pla").value_or(""), " 3 \r\n");
  EXPECT_EQ(joined(settled_strays(*board_, {"show.ans", "tavok.pla", "tavok.txt"})), "");
}

TEST_P(NetworkShare, ManyRunsAtOnceOnBothNodesNeverFailNorLoseAFile) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  if (GetParam() == Protocol::smb) GTEST_SKIP() << smb_client_under_load;
  // Half the runs of each node write the display file that both nodes write, half one that
  // only their own node writes.
  const int rounds = 20;
  const int runs_per_round = 16;
  auto display_of = [](int run) {
    return run % 4 < 2 ? std::string("show.ans") : "node" + std::to_string(run % 2 + 1) + ".ans";
  };
  const std::set<std::string> displays = possible_displays();
  const std::set<std::string> own = {"show.ans", "node1.ans", "node2.ans", "tavok.pla",
                                     "tavok.txt"};
  int failed = 0;
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::pair<pid_t, std::string>> runs;
    for (int run = 0; run < runs_per_round; ++run) {
      std::string log = board_->log_path("run" + std::to_string(run));
      std::filesystem::remove(log);
      runs.emplace_back(board_->start_on(run % 2 + 1, {TAVOK_BINARY, "8", display_of(run)}, log),
                        log);
    }
    for (const auto& [child, log] : runs) {
      if (wait_for_child(child, 60) != 0) {
        ++failed;
        ADD_FAILURE() << "a run failed: " << read_file(log).value_or("");
      }
    }
    EXPECT_TRUE(is_number_line(board_->read("tavok.pla").value_or("<missing>")));
    for (const char* name : {"show.ans", "node1.ans", "node2.ans"}) {
      std::optional<std::string> display = board_->read(name);
      EXPECT_TRUE(display && displays.count(*display) == 1)
          << name << ": " << testing::PrintToString(display.value_or("<missing>"));
    }
    EXPECT_EQ(joined(settled_strays(*board_, own)), "");
  }
  std::printf("%d of %d runs at once over two nodes failed\n", failed, rounds * runs_per_round);
}

TEST_P(NetworkShare, ListGrowsOnOneNodeWhileTheOtherRuns) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  if (GetParam() == Protocol::smb) GTEST_SKIP() << smb_client_under_load;
  const int additions = 20;
  std::string list_log = board_->log_path("list");
  pid_t adding = ::fork();
  if (adding == 0) {
    // One entry after another on node 1; the child's status says how many failed.
    int failures = 0;
    for (int addition = 1; addition <= additions; ++addition) {
      pid_t add = board_->start_on(
          1, {TAVOK_LIST_BINARY, "add", "added " + std::to_string(addition)}, list_log);
      if (wait_for_child(add, 30) != 0) ++failures;
    }
    ::_exit(failures);
  }
  // Runs on node 2, four at a time, until the additions are done.
  int runs = 0;
  int failed = 0;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
  int added_failures = -1;
  while (added_failures < 0 && Clock::now() < deadline) {
    std::vector<pid_t> batch;
    std::string log = board_->log_path("runs");
    for (int run = 0; run < 4; ++run)
      batch.push_back(board_->start_on(2, {TAVOK_BINARY, "8", "show.ans"}, log));
    for (pid_t child : batch) {
      ++runs;
      if (wait_for_child(child, 60) != 0) ++failed;
    }
    int status = 0;
    if (::waitpid(adding, &status, WNOHANG) == adding) {
      added_failures = WIFEXITED(status) ? WEXITSTATUS(status) : additions;
    }
  }
  if (added_failures < 0) added_failures = wait_for_child(adding, 1);
  EXPECT_EQ(added_failures, 0) << read_file(list_log).value_or("");
  EXPECT_EQ(failed, 0) << read_file(board_->log_path("runs")).value_or("");
  std::string list = board_->read("tavok.txt").value_or("");
  for (int addition = 1; addition <= additions; ++addition) {
    std::string line = "added " + std::to_string(addition) + "\r\n";
    EXPECT_NE(list.find(line), std::string::npos) << line << " is not in " << list;
  }
  EXPECT_EQ(list.rfind("End\r\n"), list.size() - 5) << list;
  EXPECT_TRUE(is_number_line(board_->read("tavok.pla").value_or("<missing>")));
  std::printf("%d runs on the other node meanwhile\n", runs);
  EXPECT_EQ(joined(settled_strays(*board_, {"show.ans", "tavok.pla", "tavok.txt"})), "");
}

TEST_P(NetworkShare, ANameTheListingLacksIsLookedForAgain) {
  SKIP_FOR_WINDOWS_BUILD("the shares are mounted with FUSE, and the nodes are Linux hosts");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // A share's listing may lag behind another node's change, so a name that it lacks is looked
  // for again in a fresh listing: once before a file is made under it, and through the whole
  // wait before a file to read counts as missing. Each listing ends in one empty read of the
  // directory; the runs differ from a run whose files are all there only in the names that
  // the listing lacks.
  auto listings = [&](const std::string& display) {
    std::string trace = board_->log_path("listings.trace");
    std::string log = board_->log_path("listings");
    int status = wait_for_child(
        board_->start_on(1,
                         {strace_path(), "-f", "-qq", "-E", leak_check_off, "-o", trace, "-e",
                          "trace=getdents64", TAVOK_BINARY, "8", display},
                         log),
        30);
    std::string calls = read_file(trace).value_or("");
    int ends = 0;
    for (std::size_t at = calls.find(") = 0\n"); at != std::string::npos;
         at = calls.find(") = 0\n", at + 1)) {
      ++ends;
    }
    return std::pair<int, int>{status, ends};
  };
  // First the list, a name that no node has seen yet, so that no client's cache still holds it.
  std::filesystem::remove(board_->served() + "/tavok.txt");
  auto [missing_status, missing] = listings("show.ans");
  EXPECT_EQ(missing_status, 53);
  board_->write("tavok.txt", list_bytes);
  ASSERT_EQ(run_on(1, "show.ans", board_->log_path("first")), 0);
  auto [there_status, there] = listings("show.ans");
  EXPECT_EQ(there_status, 0);
  auto [made_status, made] = listings("new.ans");
  EXPECT_EQ(made_status, 0);
  EXPECT_EQ(made, there + 1);
  int tries = 0;
  while (platform::waited_out(platform::Holdup::network_share, tries, [](unsigned) {})) {
  }
  EXPECT_EQ(missing, there + tries);
}

TEST(ShareRefusals, ARenameRefusedWhileTheNewFileIsThereIsMadeAgain) {
  SKIP_FOR_WINDOWS_BUILD("strace injects into wine's calls, not the program's");
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // A client that replaces in two steps refuses a rename with ENOENT or EEXIST while another
  // process does the same; the run's new file is still there, so it is renamed again. EACCES
  // means that another client holds the file only on a network file system: on this local one
  // it stands, and the old position file stays.
  const struct {
    const char* error;
    int status;
    const char* position;
  } cases[] = {{"ENOENT", 0, " 2 \r\n"}, {"EEXIST", 0, " 2 \r\n"}, {"EACCES", 75, " 1 \r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Board board;
    set_up_board(board);
    Finished finished =
        run_with_injection(board, std::string("renameat:error=") + c.error + ":when=1..3");
    EXPECT_EQ(finished.status, c.status) << finished.errors;
    EXPECT_EQ(board.read("tavok.pla"), c.position);
    if (c.status == 0) {
      EXPECT_EQ(board.read("show.ans"), expected_display(padded("|15first entry", 3)));
    }
    EXPECT_EQ(leftovers(board), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkShare, testing::Values(Protocol::sftp, Protocol::smb),
                         [](const testing::TestParamInfo<Protocol>& info) {
                           return info.param == Protocol::sftp ? "Sftp" : "Smb";
                         });

}  // namespace
