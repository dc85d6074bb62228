#ifndef TAVOK_TESTS_SUPPORT_NETWORK_SHARE_H
#define TAVOK_TESTS_SUPPORT_NETWORK_SHARE_H

// A board directory that a network share serves, mounted twice through FUSE, each mount a
// node with a host name of its own: for the tests of several nodes on one board. Everything
// it starts runs in namespaces of its own (a network, and for GlusterFS a mount namespace
// with the server's state in the test's directory), so nothing of the host is touched.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

/// How the board directory is served.
enum class Protocol {
  sftp,     ///< One SFTP server, two sshfs mounts.
  smb,      ///< One SMB server on a network of its own, two smbnetfs mounts.
  gluster,  ///< A GlusterFS volume of two bricks that replicate each other, two FUSE mounts.
};

/// The protocol's name in a test's name and output.
void PrintTo(Protocol protocol, std::ostream* out);

/// The first of the usual program directories that holds the program, or empty.
std::string find_program(const std::string& name);

/// What a child does before it runs its program.
struct ChildSetup {
  std::string directory;     ///< Where it runs, or empty.
  std::string log;           ///< Receives its standard output and error.
  std::string host_name;     ///< A host name of its own (a UTS namespace), or none.
  std::string network_of;    ///< The process whose network namespace it joins, or none.
  std::string mounts_of;     ///< The process whose mount namespace it joins, or none.
  bool new_network = false;  ///< A network namespace of its own, its loopback up.
  bool own_group = false;    ///< A process group of its own, to be ended as one.
  std::vector<std::pair<std::string, std::string>> environment;  ///< Set before it runs.
};

/// Starts a program (its full path first); standard input is the null device.
pid_t start(const std::vector<std::string>& command, const ChildSetup& setup);

/// True when a file system other than its parent's is mounted on the directory.
bool is_mount_point(const std::string& directory);

/// One board directory served once and mounted on two nodes, all under a temporary directory,
/// unmounted and removed again at the end, with every process it started ended.
class SharedBoard {
 public:
  /// Serves and mounts the board; skip_reason says why where the machine cannot.
  explicit SharedBoard(Protocol protocol);
  ~SharedBoard();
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
  std::optional<std::string> read(const std::string& name) const;

  /// Writes a file into the board (through node 1 where the server's directory may not be
  /// written behind its back).
  void write(const std::string& name, const std::string& bytes) const;

  /// Removes a file from the board (through node 1 where write() writes through it).
  void remove(const std::string& name) const;

  /// The names in the served directory, sorted.
  std::vector<std::string> names() const;

  /// Starts a program on a node, with the node's host name, in the board directory there.
  pid_t start_on(int number, const std::vector<std::string>& command, const std::string& log) const;

 private:
  pid_t start_daemon(const std::vector<std::string>& command, ChildSetup setup);
  bool await_mount(const std::string& mount, pid_t client, const std::string& log);
  bool shows_served_files(const std::string& node) const;
  void serve_over_sftp();
  void serve_over_smb();
  void serve_over_gluster();
  bool gluster_volume_started(const std::string& server);
  void end_gluster_processes();

  std::filesystem::path root_;
  std::string served_;
  std::string written_through_;  ///< Where write() writes: served_, or a node.
  std::vector<std::string> nodes_;
  std::vector<std::string> mounts_;
  std::vector<pid_t> groups_;
  std::string gluster_network_;  ///< The GlusterFS processes' network namespace, or empty.
  std::string skip_;
};

/// The names in the board besides `own`: none of a run's temporary files, nor a file that a
/// client moved aside, may be among them.
std::vector<std::string> strays(const SharedBoard& board, const std::vector<std::string>& own);

/// The strays left once a client has finished closing what it closes late (a file moved aside
/// goes when its last holder has closed it), at most two seconds.
std::vector<std::string> settled_strays(const SharedBoard& board,
                                        const std::vector<std::string>& own);

#endif
