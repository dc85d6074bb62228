// The physical floor of a run, linked like tavok: read tavok.txt twice in 64 KiB blocks (the
// first pass counts its lines, the second stops at the line of the position), then the same
// durable writes as a run: the new position file written, flushed and renamed over the old
// one, and the display file written and renamed. Nothing is checked and no line rule is
// applied. Its temporary file is named for the process, so that many can run at once.
//
//   io_floor [memchr|vector|checked]
//
// memchr (the default) finds each line end with memchr; vector counts the line ends of 32
// bytes at a time with AVX2 compares (16 with SSE2 where the processor has no AVX2); checked
// is the memchr floor making, besides, each system call that a run of tavok makes for its
// checks (the same kinds of call, on the same files, with nothing judged of what they say),
// so that what a run costs beyond its calls shows apart from what they cost.

#include <cpuid.h>
#include <dirent.h>
#include <fcntl.h>
#include <immintrin.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char block[64 * 1024];
bool checked = false;  // the checks of a run are made too
int here = AT_FDCWD;   // the board's directory, opened where the checks are made
sigset_t mask_before;

// What a run asks before its first file: the standard streams, the signals it ignores, the
// root check, the current directory's name, the directory opened and listed.
void check_at_start() {
  struct pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  ::poll(streams, 3, 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  struct stat status {};
  if (::geteuid() == 0) ::stat(".", &status);
  char name[256];
  if (::getcwd(name, sizeof name) == nullptr) std::exit(1);
  here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  alignas(struct dirent64) char entries[32768];
  while (::syscall(SYS_getdents64, here, entries, sizeof entries) > 0) {
  }
}

// Opens a file of the board as a run does, and looks at it once opened.
int open_on_board(const char* name, int flags) {
  int file = ::openat(here, name, flags | (checked ? O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK : 0));
  struct stat status {};
  if (checked && file >= 0) ::fstat(file, &status);
  return file;
}

// Before a file is replaced: the old one opened, looked at, its access list read, closed;
// the ending signals held; the host's name asked once.
void check_before_replacing(const char* name) {
  int old = open_on_board(name, O_WRONLY);
  char list[4096];
  if (old >= 0) ::fgetxattr(old, "system.posix_acl_access", list, sizeof list);
  if (old >= 0) ::close(old);
  sigset_t held;
  sigfillset(&held);
  ::sigprocmask(SIG_BLOCK, &held, &mask_before);
  static bool named = false;
  struct utsname host {};
  if (!named) ::uname(&host);
  named = true;
}

// The new file looked at and given the old one's mode.
void check_new_file(int file) {
  struct statx status {};
  ::statx(file, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &status);
  ::fchmod(file, 0644);
}

// Counts the line ends of the list with memchr, up to `limit` of them.
long count_with_memchr(int file, long limit) {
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
  return lines;
}

// The line ends among `size` bytes, up to `limit` of them: `stop` receives where the last
// one counted lies (or the end).
__attribute__((target("avx2"))) long count_32(const char* bytes, long size, long limit,
                                              const char** stop) {
  const __m256i line_feed = _mm256_set1_epi8('\n');
  long lines = 0;
  long at = 0;
  for (; at + 32 <= size; at += 32) {
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at)), line_feed)));
    long here = __builtin_popcount(mask);
    if (lines + here >= limit) {
      for (; lines < limit; mask &= mask - 1)
        ++lines, *stop = bytes + at + __builtin_ctz(mask);
      return lines;
    }
    lines += here;
  }
  for (; at < size && lines < limit; ++at)
    if (bytes[at] == '\n') ++lines, *stop = bytes + at;
  return lines;
}

long count_16(const char* bytes, long size, long limit, const char** stop) {
  const __m128i line_feed = _mm_set1_epi8('\n');
  long lines = 0;
  long at = 0;
  for (; at + 16 <= size; at += 16) {
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), line_feed)));
    long here = __builtin_popcount(mask);
    if (lines + here >= limit) {
      for (; lines < limit; mask &= mask - 1)
        ++lines, *stop = bytes + at + __builtin_ctz(mask);
      return lines;
    }
    lines += here;
  }
  for (; at < size && lines < limit; ++at)
    if (bytes[at] == '\n') ++lines, *stop = bytes + at;
  return lines;
}

// AVX2 asked of the processor as tavok asks it, with no more CPUID questions than it needs.
bool processor_runs_avx2() {
  unsigned eax, ebx, ecx, edx;
  __cpuid(0, eax, ebx, ecx, edx);
  if (eax < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  if (!(ecx & bit_OSXSAVE) || !(ecx & bit_AVX)) return false;
  unsigned saved_low, saved_high;
  __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  if ((saved_low & 0x6) != 0x6) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_AVX2) != 0;
}

long count_with_vectors(int file, long limit) {
  const bool avx2 = processor_runs_avx2();
  long lines = 0;
  ssize_t got;
  while (lines < limit && (got = ::read(file, block, sizeof block)) > 0) {
    const char* stop = nullptr;
    lines += avx2 ? count_32(block, got, limit - lines, &stop)
                  : count_16(block, got, limit - lines, &stop);
  }
  return lines;
}

long count_lines(bool vectors, long limit, bool first_pass) {
  int file = open_on_board("tavok.txt", O_RDONLY);
  if (file < 0) std::exit(1);
  long lines = vectors ? count_with_vectors(file, limit) : count_with_memchr(file, limit);
  if (checked && first_pass) {
    // Whether another run saved a position meanwhile, and whether the list changed.
    struct stat status {};
    ::fstatat(here, "tavok.pla", &status, AT_SYMLINK_NOFOLLOW);
    ::fstat(file, &status);
  }
  ::close(file);
  return lines;
}

void replace(const char* name, const char* bytes, std::size_t size, bool flush) {
  char temporary[64];
  std::snprintf(temporary, sizeof temporary, ".floor.%ld.tmp", static_cast<long>(::getpid()));
  if (checked) check_before_replacing(name);
  int file = ::openat(here, temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (checked && file >= 0) check_new_file(file);
  if (file < 0 || ::write(file, bytes, size) != static_cast<ssize_t>(size)) std::exit(1);
  if (flush && ::fsync(file) != 0) std::exit(1);
  ::close(file);
  if (::renameat(here, temporary, here, name) != 0) std::exit(1);
  if (checked) ::sigprocmask(SIG_SETMASK, &mask_before, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  bool vectors = argc > 1 && std::strcmp(argv[1], "vector") == 0;
  checked = argc > 1 && std::strcmp(argv[1], "checked") == 0;
  if (checked) check_at_start();
  char position[32] = {};
  int file = open_on_board("tavok.pla", O_RDONLY);
  if (file < 0 || ::read(file, position, sizeof position - 1) < 0) return 1;
  ::close(file);
  long wanted = std::atol(position);
  long lines = count_lines(vectors, __LONG_MAX__, true);
  count_lines(vectors, wanted, false);
  char next[32];
  int length = std::snprintf(next, sizeof next, " %ld \r\n", wanted < lines ? wanted + 1 : 1);
  replace("tavok.pla", next, static_cast<std::size_t>(length), true);
  static char display[260];
  std::memset(display, ' ', sizeof display);
  replace("show.ans", display, sizeof display, false);
  return 0;
}
