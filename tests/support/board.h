#ifndef TAVOK_TESTS_SUPPORT_BOARD_H
#define TAVOK_TESTS_SUPPORT_BOARD_H

#include <optional>
#include <string>
#include <vector>

/// A board directory under a short temporary path, removed with everything in it at the end.
class Board {
 public:
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  /// The directory's path.
  const std::string& path() const { return path_; }

  /// The path of a name inside the directory.
  std::string at(const std::string& name) const { return path_ + "/" + name; }

  /// Writes a file inside the directory with exactly these bytes.
  void write(const std::string& name, const std::string& bytes) const;

  /// The bytes of a file inside the directory; nothing when it does not exist.
  std::optional<std::string> read(const std::string& name) const;

  /// Makes a subdirectory.
  void make_directory(const std::string& name) const;

  /// The names in the directory, sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

/// Makes a board the current directory for the life of the object.
class InsideBoard {
 public:
  explicit InsideBoard(const Board& board);
  ~InsideBoard();
  InsideBoard(const InsideBoard&) = delete;
  InsideBoard& operator=(const InsideBoard&) = delete;

 private:
  std::string previous_;
};

/// Reads a file anywhere; nothing when it does not exist.
std::optional<std::string> read_file(const std::string& path);

#endif
