// The physical floor of a run, linked like tavok: read tavok.txt twice in 64 KiB blocks,
// finding its lines with memchr (the first pass counts them, the second stops at the line of
// the position), then the same durable writes as a run: the new position file written,
// flushed and renamed over the old one, and the display file written and renamed. Nothing is
// checked and no line rule is applied.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char block[64 * 1024];

// Reads the list and counts its line ends, up to `limit` of them.
long count_lines(long limit) {
  int file = ::open("tavok.txt", O_RDONLY);
  if (file < 0) std::exit(1);
  long lines = 0;
  ssize_t got;
  while (lines < limit && (got = ::read(file, block, sizeof block)) > 0) {
    const char* next = block;
    const char* stop = block + got;
    while (lines < limit &&
           (next = static_cast<const char*>(std::memchr(next, '\n', stop - next)))) {
      ++lines;
      ++next;
    }
  }
  ::close(file);
  return lines;
}

void replace(const char* name, const char* bytes, std::size_t size, bool flush) {
  int file = ::open(".floor.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0 || ::write(file, bytes, size) != static_cast<ssize_t>(size)) std::exit(1);
  if (flush && ::fsync(file) != 0) std::exit(1);
  ::close(file);
  if (::rename(".floor.tmp", name) != 0) std::exit(1);
}

}  // namespace

int main() {
  char position[32] = {};
  int file = ::open("tavok.pla", O_RDONLY);
  if (file < 0 || ::read(file, position, sizeof position - 1) < 0) return 1;
  ::close(file);
  long wanted = std::atol(position);
  long lines = count_lines(__LONG_MAX__);
  count_lines(wanted);
  char next[32];
  int length = std::snprintf(next, sizeof next, " %ld \r\n", wanted < lines ? wanted + 1 : 1);
  replace("tavok.pla", next, static_cast<std::size_t>(length), true);
  static char display[260];
  std::memset(display, ' ', sizeof display);
  replace("show.ans", display, sizeof display, false);
  return 0;
}
