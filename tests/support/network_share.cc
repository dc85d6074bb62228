#include "support/network_share.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/board.h"
#include "support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const sftp_server = "/usr/lib/openssh/sftp-server";

// The address that the GlusterFS server gives its bricks, on the loopback of its own network
// namespace: a documentation address, which no packet ever leaves that namespace for. (The
// server refuses a brick on 127.0.0.1.)
const char* const gluster_brick_address = "192.0.2.1";

// Reaps whatever descendants of the test ended since: a daemon's own children come to the
// test, which is their subreaper.
void reap_orphans() {
  int status = 0;
  while (::waitpid(-1, &status, WNOHANG) > 0) {
  }
}

void bring_loopback_up() {
  int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  struct ifreq request {};
  std::strcpy(request.ifr_name, "lo");
  if (probe < 0 || ::ioctl(probe, SIOCGIFFLAGS, &request) != 0) ::_exit(125);
  request.ifr_flags |= IFF_UP;
  if (::ioctl(probe, SIOCSIFFLAGS, &request) != 0) ::_exit(125);
  ::close(probe);
}

// Gives the loopback of the process's network namespace a second address.
void add_loopback_address(const char* address) {
  int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  struct ifreq request {};
  std::strcpy(request.ifr_name, "lo:1");
  auto* where = reinterpret_cast<struct sockaddr_in*>(&request.ifr_addr);
  where->sin_family = AF_INET;
  if (probe < 0 || ::inet_pton(AF_INET, address, &where->sin_addr) != 1 ||
      ::ioctl(probe, SIOCSIFADDR, &request) != 0) {
    ::_exit(125);
  }
  ::close(probe);
}

// Joins the namespace of that kind of another process.
void join_namespace(const std::string& process, const char* kind, int type) {
  int space = ::open(("/proc/" + process + "/ns/" + kind).c_str(), O_RDONLY);
  if (space < 0 || ::setns(space, type) != 0) ::_exit(125);
  ::close(space);
}

// Standard input from the null device, output and errors to the log (or the null device).
void redirect_standard_streams(const std::string& log) {
  int null = ::open("/dev/null", O_RDWR);
  int out = log.empty() ? null : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ::dup2(null, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(out, STDERR_FILENO);
}

[[noreturn]] void execute(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// True when the process may take namespaces of its own (a host name, a network).
bool can_take_namespaces() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(::unshare(CLONE_NEWUTS | CLONE_NEWNET) == 0 ? 0 : 1);
  return wait_for_child(child, 5) == 0;
}

// Binds `from` over `to` in the process's own mount namespace, making `to` first if need be.
void bind_over(const std::string& from, const std::string& to) {
  std::error_code ignored;
  std::filesystem::create_directories(to, ignored);
  if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) ::_exit(125);
}

// The network namespace of a process, as /proc names it.
std::string network_namespace_of(const std::string& process) {
  std::error_code failed;
  std::filesystem::path link =
      std::filesystem::read_symlink("/proc/" + process + "/ns/net", failed);
  return failed ? "" : link.string();
}

}  // namespace

void PrintTo(Protocol protocol, std::ostream* out) {
  *out << (protocol == Protocol::sftp ? "SFTP" : protocol == Protocol::smb ? "SMB" : "GlusterFS");
}

std::string find_program(const std::string& name) {
  for (const char* directory : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    std::string path = std::string(directory) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

pid_t start(const std::vector<std::string>& command, const ChildSetup& setup) {
  pid_t child = ::fork();
  if (child != 0) return child;
  if (setup.own_group) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a daemon never outlives a test that was killed
  }
  redirect_standard_streams(setup.log);
  if (!setup.network_of.empty()) join_namespace(setup.network_of, "net", CLONE_NEWNET);
  if (!setup.mounts_of.empty()) join_namespace(setup.mounts_of, "mnt", CLONE_NEWNS);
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
  execute(command);
}

bool is_mount_point(const std::string& directory) {
  struct stat self {
  }, parent{};
  return ::stat(directory.c_str(), &self) == 0 &&
         ::stat((directory + "/..").c_str(), &parent) == 0 && self.st_dev != parent.st_dev;
}

SharedBoard::SharedBoard(Protocol protocol) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  root_ = std::filesystem::temp_directory_path() / ("tavok-share-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_ / "served" / "board");
  served_ = (root_ / "served" / "board").string();
  written_through_ = served_;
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
  switch (protocol) {
    case Protocol::sftp: serve_over_sftp(); break;
    case Protocol::smb: serve_over_smb(); break;
    case Protocol::gluster: serve_over_gluster(); break;
  }
}

SharedBoard::~SharedBoard() {
  for (const std::string& mount : mounts_) {
    if (!gluster_network_.empty()) {
      if (::umount2(mount.c_str(), 0) != 0) ::umount2(mount.c_str(), MNT_DETACH);
      continue;
    }
    run_program(find_program("fusermount"), {"-u", mount}, "/", "", 10);
    if (is_mount_point(mount))
      run_program(find_program("fusermount"), {"-u", "-z", mount}, "/", "", 10);
  }
  end_gluster_processes();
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

std::optional<std::string> SharedBoard::read(const std::string& name) const {
  return read_file(served_ + "/" + name);
}

void SharedBoard::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(written_through_ + "/" + name, std::ios::binary) << bytes;
}

void SharedBoard::remove(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove(written_through_ + "/" + name, ignored);
}

std::vector<std::string> SharedBoard::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(served_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

pid_t SharedBoard::start_on(int number, const std::vector<std::string>& command,
                            const std::string& log) const {
  ChildSetup setup;
  setup.directory = node(number);
  setup.log = log;
  setup.host_name = "node" + std::to_string(number);
  return start(command, setup);
}

// Starts a daemon in the foreground, in a process group of its own.
pid_t SharedBoard::start_daemon(const std::vector<std::string>& command, ChildSetup setup) {
  setup.own_group = true;
  pid_t daemon = start(command, setup);
  ::setpgid(daemon, daemon);
  groups_.push_back(daemon);
  return daemon;
}

// Waits until the mount is there, at most ten seconds; else says why not.
bool SharedBoard::await_mount(const std::string& mount, pid_t client, const std::string& log) {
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
void SharedBoard::serve_over_sftp() {
  std::string sshfs = find_program("sshfs");
  if (sshfs.empty()) {
    skip_ = "sshfs is missing (package sshfs)";
    return;
  }
  if (::access(sftp_server, X_OK) != 0) {
    skip_ = std::string(sftp_server) + " is missing (package openssh-sftp-server)";
    return;
  }
  // No kernel cache of attributes, as the board guide advises: with it, a reader on one node
  // reads a display file that the other node has just replaced cut at the old one's length
  // for up to a second.
  std::string wrapper = (root_ / "ssh").string();
  std::ofstream(wrapper) << "#!/bin/sh\nexec " << sftp_server << "\n";
  std::filesystem::permissions(wrapper, std::filesystem::perms(0700));
  for (int number = 1; number <= 2; ++number) {
    std::string mount = (root_ / ("node" + std::to_string(number))).string();
    std::filesystem::create_directories(mount);
    ChildSetup setup;
    setup.log = log_path("sshfs" + std::to_string(number));
    pid_t client = start_daemon(
        {sshfs, "-f", "-o", "ssh_command=" + wrapper + ",attr_timeout=0", "x:" + served_, mount},
        setup);
    if (!await_mount(mount, client, setup.log)) return;
    if (!shows_served_files(mount)) {
      skip_ = "the SFTP share does not show on " + mount;
      return;
    }
    nodes_.push_back(mount);
  }
}

// An SMB server on the loopback of a network of its own, and a FUSE client for each node.
void SharedBoard::serve_over_smb() {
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

// A GlusterFS server in a network and mount namespace of its own: its state, its sockets (all
// of /run) and its logs are directories of the test bound over the host's, so neither the
// host's own server, if any, nor another test's is ever seen or touched. Two bricks on that server
// replicate each other; each node is a FUSE client of its own in the server's network, mounted as
// the board guide advises: no kernel cache of names and attributes (with it, a file that the other
// node has just replaced is missing or stale here for a moment: 129 problems in 960 plain
// replacements), and plain listings (a listing with attributes fills the client's own cache with
// another node's new files while they are still empty, and a reader then finds them empty after the
// rename).
void SharedBoard::serve_over_gluster() {
  std::string glusterd = find_program("glusterd");
  std::string gluster = find_program("gluster");
  std::string glusterfs = find_program("glusterfs");
  if (glusterd.empty() || gluster.empty() || glusterfs.empty()) {
    skip_ = "the GlusterFS server or its client is missing (package glusterfs-server)";
    return;
  }
  std::filesystem::path base = root_ / "gluster";
  for (const char* part : {"state", "run/gluster", "log", "brick1", "brick2"})
    std::filesystem::create_directories(base / part);
  std::string server_log = log_path("glusterd");
  pid_t server = ::fork();
  if (server == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    redirect_standard_streams(server_log);
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) ::_exit(125);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(125);
    bind_over((base / "state").string(), "/var/lib/glusterd");
    // All of /run: the server's socket for its command (/run/glusterd.socket) lies there
    // beside /run/gluster, and two tests' servers must not answer each other's commands.
    bind_over((base / "run").string(), "/run");
    bind_over((base / "log").string(), "/var/log/glusterfs");
    bring_loopback_up();
    add_loopback_address(gluster_brick_address);
    execute({glusterd, "-N", "--log-file=" + server_log});
  }
  ::setpgid(server, server);
  groups_.push_back(server);
  std::string id = std::to_string(server);
  for (auto deadline = Clock::now() + std::chrono::seconds(10);
       gluster_network_.empty() && Clock::now() < deadline;) {
    std::string space = network_namespace_of(id);
    if (!space.empty() && space != network_namespace_of("self")) gluster_network_ = space;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (gluster_network_.empty() || !gluster_volume_started(id)) {
    if (skip_.empty())
      skip_ = "the GlusterFS server did not start: " + read_file(server_log).value_or("");
    return;
  }
  for (int number = 1; number <= 2; ++number) {
    std::string mount = (root_ / ("node" + std::to_string(number))).string();
    std::filesystem::create_directories(mount);
    ChildSetup client;
    client.network_of = id;
    client.log = log_path("glusterfs" + std::to_string(number));
    pid_t process =
        start_daemon({glusterfs, "-N", "--volfile-server=127.0.0.1", "--volfile-id=board",
                      "--use-readdirp=no", "--entry-timeout=0", "--negative-timeout=0",
                      "--attribute-timeout=0", "--log-file=" + client.log, mount},
                     client);
    if (!await_mount(mount, process, client.log)) return;
  }
  std::error_code failed;
  std::filesystem::create_directory(root_ / "node1" / "board", failed);
  served_ = (base / "brick1" / "board").string();
  written_through_ = (root_ / "node1" / "board").string();
  for (int number = 1; number <= 2; ++number) {
    std::string board = (root_ / ("node" + std::to_string(number)) / "board").string();
    if (failed || !shows_served_files(board)) {
      skip_ = "the GlusterFS volume does not show on " + board;
      return;
    }
    nodes_.push_back(board);
  }
}

// Makes the volume of two bricks and starts it, once the server answers (at most 20 seconds
// in all); else says why not.
bool SharedBoard::gluster_volume_started(const std::string& server) {
  std::string gluster = find_program("gluster");
  std::string log = log_path("gluster");
  auto ask = [&](const std::vector<std::string>& words) {
    ChildSetup setup;
    setup.network_of = server;
    setup.mounts_of = server;
    setup.log = log;
    std::vector<std::string> command = {gluster, "--mode=script"};
    command.insert(command.end(), words.begin(), words.end());
    return wait_for_child(start(command, setup), 20) == 0;
  };
  bool answering = false;
  for (auto deadline = Clock::now() + std::chrono::seconds(20);
       !answering && Clock::now() < deadline;) {
    answering = ask({"volume", "list"});
    if (!answering) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::string brick = std::string(gluster_brick_address) + ":" + (root_ / "gluster").string();
  if (!answering ||
      !ask({"volume", "create", "board", "replica", "2", brick + "/brick1", brick + "/brick2",
            "force"}) ||
      !ask({"volume", "start", "board"})) {
    skip_ = "the GlusterFS volume could not be made: " + read_file(log).value_or("");
    return false;
  }
  return true;
}

// Ends every process of the GlusterFS server's network: the server, its bricks, its healing
// daemon and the clients (each of which the server or the client itself made a session of
// its own, outside any process group the test knows).
void SharedBoard::end_gluster_processes() {
  if (gluster_network_.empty()) return;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::string id = entry.path().filename().string();
      if (id.find_first_not_of("0123456789") != std::string::npos) continue;
      if (network_namespace_of(id) == gluster_network_) ::kill(std::stoi(id), SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reap_orphans();
  }
}

// True once a file written into the board can be read through the node's mount twice in a
// row (a client may fail its first requests while it connects), at most ten seconds.
bool SharedBoard::shows_served_files(const std::string& node) const {
  write(".ready", "ready");
  int good = 0;
  for (auto deadline = Clock::now() + std::chrono::seconds(10);
       good < 2 && Clock::now() < deadline;) {
    good = read_file(node + "/.ready") == "ready" ? good + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  remove(".ready");
  return good == 2;
}

std::vector<std::string> strays(const SharedBoard& board, const std::vector<std::string>& own) {
  std::vector<std::string> extra;
  for (const std::string& name : board.names()) {
    if (std::find(own.begin(), own.end(), name) == own.end()) extra.push_back(name);
  }
  return extra;
}

std::vector<std::string> settled_strays(const SharedBoard& board,
                                        const std::vector<std::string>& own) {
  std::vector<std::string> extra = strays(board, own);
  for (auto deadline = Clock::now() + std::chrono::seconds(2);
       !extra.empty() && Clock::now() < deadline; extra = strays(board, own)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return extra;
}
