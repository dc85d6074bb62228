#include "support/board.h"

#include "files/text_file.h"

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

Board::Board() {
  char pattern[] = "/tmp/tvXXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Board::~Board() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void Board::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + at(name));
}

std::optional<std::string> Board::read(const std::string& name) const { return read_file(at(name)); }

void Board::make_directory(const std::string& name) const {
  std::filesystem::create_directories(at(name));
}

std::vector<std::string> Board::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

InsideBoard::InsideBoard(const Board& board) {
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(board.path());
}

InsideBoard::~InsideBoard() {
  close_every_file();  // whatever a failure left open
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

namespace {

// Root may mount directly; anyone else only inside a private user and mount namespace, which
// this process then stays in.
void write_proc(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

bool may_mount() {
  static int allowed = -1;
  if (allowed < 0) {
    allowed = 0;
    if (::geteuid() == 0) {
      allowed = 1;
    } else {
      uid_t uid = ::geteuid();
      gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        write_proc("/proc/self/setgroups", "deny");
        write_proc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
        write_proc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        allowed = 1;
      }
    }
  }
  return allowed == 1;
}

}  // namespace

SmallDisk::SmallDisk(int kilobytes, bool read_only) {
  char pattern[] = "/tmp/tvdXXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  path_ = pattern;
  if (!may_mount()) return;
  std::string options = "size=" + std::to_string(kilobytes) + "k";
  mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", read_only ? MS_RDONLY : 0,
                     options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) ::rmdir(path_.c_str());
}

bool SmallDisk::remount(bool read_only) {
  return ::mount("tmpfs", path_.c_str(), "tmpfs",
                 MS_REMOUNT | (read_only ? MS_RDONLY : 0), nullptr) == 0;
}
