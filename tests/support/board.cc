/*
 * Gives a test a directory of its own and the means to fill and inspect it. A Board makes the
 * directory and deletes it with its contents; an InsideBoard moves the process into it and back.
 * The current directory belongs to the whole process, so an InsideBoard should end before its
 * Board does, as it will when declared second in the same scope.
 */
#include "support/board.h"

#include "files/text_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

Board::Board() {
  // A short path: the complete names of the board's files count the directory too.
  std::filesystem::path base = std::filesystem::temp_directory_path();
  if (std::filesystem::exists("/tmp")) base = "/tmp";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("tv" + std::to_string(random() % 1000000));
    // False means the name is taken, so another number is tried; other errors throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a board directory");
}

Board::~Board() {
  std::error_code ignored;
  // Without the owner's rights the directory's entries could not be listed or deleted, so they are
  // given back first. Errors are dropped because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void Board::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + at(name));
}

std::optional<std::string> Board::read(const std::string& name) const {
  return read_file(at(name));
}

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
  // An empty file inserts nothing and sets a fail bit on this stream, but str() still gives an
  // empty string, distinct from the nullopt of a file that cannot be opened.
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
