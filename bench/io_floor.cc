// The physical floor of a run, linked like tavok: read tavok.txt twice in 64 KiB blocks (the
// first pass counts its lines, the second stops at the line of the position), then the same
// durable writes as a run: the new position file written, flushed and renamed over the old
// one, and the display file written and renamed. Nothing is checked and no line rule is
// applied. Its temporary file is named for the process, so that many can run at once.
//
//   io_floor [memchr|vector]
//
// memchr (the default) finds each line end with memchr; vector counts the line ends of 32
// bytes at a time with AVX2 compares (16 with SSE2 where the processor has no AVX2).

#include <cpuid.h>
#include <fcntl.h>
#include <immintrin.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char block[64 * 1024];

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

long count_lines(bool vectors, long limit) {
  int file = ::open("tavok.txt", O_RDONLY);
  if (file < 0) std::exit(1);
  long lines = vectors ? count_with_vectors(file, limit) : count_with_memchr(file, limit);
  ::close(file);
  return lines;
}

void replace(const char* name, const char* bytes, std::size_t size, bool flush) {
  char temporary[64];
  std::snprintf(temporary, sizeof temporary, ".floor.%ld.tmp", static_cast<long>(::getpid()));
  int file = ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0 || ::write(file, bytes, size) != static_cast<ssize_t>(size)) std::exit(1);
  if (flush && ::fsync(file) != 0) std::exit(1);
  ::close(file);
  if (::rename(temporary, name) != 0) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  bool vectors = argc > 1 && std::strcmp(argv[1], "vector") == 0;
  char position[32] = {};
  int file = ::open("tavok.pla", O_RDONLY);
  if (file < 0 || ::read(file, position, sizeof position - 1) < 0) return 1;
  ::close(file);
  long wanted = std::atol(position);
  long lines = count_lines(vectors, __LONG_MAX__);
  count_lines(vectors, wanted);
  char next[32];
  int length = std::snprintf(next, sizeof next, " %ld \r\n", wanted < lines ? wanted + 1 : 1);
  replace("tavok.pla", next, static_cast<std::size_t>(length), true);
  static char display[260];
  std::memset(display, ' ', sizeof display);
  replace("show.ans", display, sizeof display, false);
  return 0;
}
