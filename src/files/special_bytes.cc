/*
 * Searches a block for the four bytes that matter to the line rules and records them as bits, 64
 * bytes to a word. On x86-64 a vector loop fills the whole words and hands its word count to
 * mark_rest, which does the tail byte by byte and sets the closing bit. On other processors
 * mark_rest does the whole block. mark_special_bytes picks the loop from has_avx2, while
 * mark_special_bytes_by takes the caller's choice unchecked, so can_scan must have allowed it.
 */
#include "files/special_bytes.h"

#include "platform/platform.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

bool is_special(char byte) {
  return byte == carriage_return || byte == line_feed || byte == '\0' || byte == end_mark;
}

// The marks of up to 64 bytes, one at a time.
std::uint64_t marks_of(const char* bytes, std::size_t count) {
  std::uint64_t marks = 0;
  for (std::size_t i = 0; i < count; ++i)
    marks |= static_cast<std::uint64_t>(is_special(bytes[i])) << i;
  return marks;
}

// Marks the bytes from word `word` on one at a time, and the place past the last.
void mark_rest(const char* bytes, std::size_t size, std::size_t word, std::uint64_t* marks) {
  for (; word * 64 + 64 <= size; ++word)
    marks[word] = marks_of(bytes + word * 64, 64);
  // This word is written even when no bytes are left: a size of 128 gives a count of 0, which
  // clears word 2 before the closing bit goes in.
  marks[word] = marks_of(bytes + word * 64, size - word * 64);
  // For size 130 this is bit 2 of word 2, just after the two tail bytes in bits 0 and 1.
  marks[size / 64] |= std::uint64_t{1} << (size % 64);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::uint64_t marks_of_32(const char* bytes) {
  const __m256i cr = _mm256_set1_epi8(carriage_return);
  const __m256i lf = _mm256_set1_epi8(line_feed);
  const __m256i nul = _mm256_setzero_si256();
  const __m256i mark = _mm256_set1_epi8(end_mark);
  __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  __m256i hits = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(lanes, cr), _mm256_cmpeq_epi8(lanes, lf)),
      _mm256_or_si256(_mm256_cmpeq_epi8(lanes, nul), _mm256_cmpeq_epi8(lanes, mark)));
  // The mask comes back as a signed int, negative when byte 31 is a hit. Without the unsigned
  // cast, widening it would set bits 32 to 63 as well, marking bytes that are not special.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
}

__attribute__((target("avx2"))) void mark_avx2(const char* bytes, std::size_t size,
                                               std::uint64_t* marks) {
  std::size_t word = 0;
  for (; word * 64 + 64 <= size; ++word) {
    const char* at = bytes + word * 64;
    // The second half is already 64 bits wide, so the shift by 32 loses nothing.
    marks[word] = marks_of_32(at) | marks_of_32(at + 32) << 32;
  }
  mark_rest(bytes, size, word, marks);
}

std::uint64_t marks_of_16(const char* bytes) {
  const __m128i cr = _mm_set1_epi8(carriage_return);
  const __m128i lf = _mm_set1_epi8(line_feed);
  const __m128i nul = _mm_setzero_si128();
  const __m128i mark = _mm_set1_epi8(end_mark);
  __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lanes, cr), _mm_cmpeq_epi8(lanes, lf)),
                   _mm_or_si128(_mm_cmpeq_epi8(lanes, nul), _mm_cmpeq_epi8(lanes, mark)));
  return static_cast<std::uint16_t>(_mm_movemask_epi8(hits));
}

void mark_sse2(const char* bytes, std::size_t size, std::uint64_t* marks) {
  std::size_t word = 0;
  for (; word * 64 + 64 <= size; ++word) {
    const char* at = bytes + word * 64;
    marks[word] = marks_of_16(at) | marks_of_16(at + 16) << 16 | marks_of_16(at + 32) << 32 |
                  marks_of_16(at + 48) << 48;
  }
  mark_rest(bytes, size, word, marks);
}

const bool has_avx2 = platform::processor_runs_avx2();
#endif

}  // namespace

bool can_scan(SpecialScan scan) {
#if defined(__x86_64__)
  return scan != SpecialScan::avx2 || has_avx2;
#else
  return scan == SpecialScan::plain;
#endif
}

void mark_special_bytes_by(SpecialScan scan, const char* bytes, std::size_t size,
                           std::uint64_t* marks) {
#if defined(__x86_64__)
  switch (scan) {
    // Leaves the switch for the byte loop below, starting at word 0.
    case SpecialScan::plain: break;
    case SpecialScan::sse2: return mark_sse2(bytes, size, marks);
    case SpecialScan::avx2: return mark_avx2(bytes, size, marks);
  }
#else
  (void)scan;
#endif
  mark_rest(bytes, size, 0, marks);
}

void mark_special_bytes(const char* bytes, std::size_t size, std::uint64_t* marks) {
#if defined(__x86_64__)
  if (has_avx2) return mark_avx2(bytes, size, marks);
  return mark_sse2(bytes, size, marks);
#else
  mark_rest(bytes, size, 0, marks);
#endif
}
