#ifndef TAVOK_FILES_SPECIAL_BYTES_H
#define TAVOK_FILES_SPECIAL_BYTES_H

// The bytes that the line rules look at: CR, LF, NUL and the end mark 0x1A. Every other byte,
// ESC and the other control bytes included, is simply part of a line. A block is searched for
// the four once, when it is read, a whole vector of bytes at a time; each line then finds its
// end among the marks.

#include <array>
#include <cstddef>
#include <cstdint>

/// The byte that ends a line, alone or before a line feed.
inline constexpr char carriage_return = 0x0D;
/// The line feed: after a carriage return, part of the line end; anywhere else, data.
inline constexpr char line_feed = 0x0A;
/// The end mark: where it stands, the file ends.
inline constexpr char end_mark = 0x1A;

/// The ways of searching, each giving the same marks.
enum class SpecialScan {
  plain,  ///< One byte at a time, on any processor.
  sse2,   ///< 16 bytes at a time (every x86-64 processor).
  avx2,   ///< 32 bytes at a time, where the processor has AVX2.
};

/// Every way of searching, the fastest last.
inline constexpr std::array<SpecialScan, 3> special_scans = {SpecialScan::plain, SpecialScan::sse2,
                                                             SpecialScan::avx2};

/// True when this build and this processor can search that way.
bool can_scan(SpecialScan scan);

/// The words of marks that `size` bytes need: one bit a byte, and one past the last.
constexpr std::size_t mark_words(std::size_t size) { return size / 64 + 1; }

/// Marks each CR, LF, NUL and 0x1A among `size` bytes (bit i % 64 of word i / 64 for byte i)
/// and the place just past the last byte, so that every search stops there; clears every
/// other bit of the mark_words(size) words. Searched for the given way (one that can_scan
/// allows).
void mark_special_bytes_by(SpecialScan scan, const char* bytes, std::size_t size,
                           std::uint64_t* marks);

/// Marks the bytes as mark_special_bytes_by does, the fastest way this processor allows.
void mark_special_bytes(const char* bytes, std::size_t size, std::uint64_t* marks);

/// The first marked place from `from` on (at most the size that was marked).
inline std::size_t next_marked(const std::uint64_t* marks, std::size_t from) {
  std::size_t word = from / 64;
  std::uint64_t bits = marks[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0)
    bits = marks[++word];
  return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
}

#endif
