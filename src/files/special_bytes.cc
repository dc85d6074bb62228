#include "files/special_bytes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr char carriage_return = 0x0D;
constexpr char line_feed = 0x0A;
constexpr char end_mark = 0x1A;

bool is_special(char byte) {
  return byte == carriage_return || byte == line_feed || byte == '\0' || byte == end_mark;
}

const char* find_special_plain(const char* next, const char* stop) {
  while (next < stop && !is_special(*next))
    ++next;
  return next;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) const char* find_special_avx2(const char* next, const char* stop) {
  const __m256i cr = _mm256_set1_epi8(carriage_return);
  const __m256i lf = _mm256_set1_epi8(line_feed);
  const __m256i nul = _mm256_setzero_si256();
  const __m256i mark = _mm256_set1_epi8(end_mark);
  while (stop - next >= 32) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next));
    __m256i hits = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, lf)),
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, nul), _mm256_cmpeq_epi8(bytes, mark)));
    if (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hits))) {
      return next + __builtin_ctz(mask);
    }
    next += 32;
  }
  return find_special_plain(next, stop);
}

const char* find_special_sse2(const char* next, const char* stop) {
  const __m128i cr = _mm_set1_epi8(carriage_return);
  const __m128i lf = _mm_set1_epi8(line_feed);
  const __m128i nul = _mm_setzero_si128();
  const __m128i mark = _mm_set1_epi8(end_mark);
  while (stop - next >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, mark)));
    if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits))) {
      return next + __builtin_ctz(mask);
    }
    next += 16;
  }
  return find_special_plain(next, stop);
}

const bool has_avx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

bool can_scan(SpecialScan scan) {
#if defined(__x86_64__)
  return scan != SpecialScan::avx2 || has_avx2;
#else
  return scan == SpecialScan::plain;
#endif
}

const char* find_special_by(SpecialScan scan, const char* next, const char* stop) {
#if defined(__x86_64__)
  switch (scan) {
    case SpecialScan::plain: break;
    case SpecialScan::sse2: return find_special_sse2(next, stop);
    case SpecialScan::avx2: return find_special_avx2(next, stop);
  }
#else
  (void)scan;
#endif
  return find_special_plain(next, stop);
}

const char* find_special(const char* next, const char* stop) {
#if defined(__x86_64__)
  return has_avx2 ? find_special_avx2(next, stop) : find_special_sse2(next, stop);
#else
  return find_special_plain(next, stop);
#endif
}
