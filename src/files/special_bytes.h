#ifndef TAVOK_FILES_SPECIAL_BYTES_H
#define TAVOK_FILES_SPECIAL_BYTES_H

// The search for the bytes that the line rules look at: CR, LF, NUL and the end mark 0x1A.
// Every other byte, ESC and the other control bytes included, is simply part of a line, so a
// block is passed over a whole vector of bytes at a time until one of the four turns up.

#include <array>

/// The ways of searching, each giving the same answer.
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

/// The first CR, LF, NUL or 0x1A from `next` up to `stop`, or `stop` when there is none,
/// searched for the given way (one that can_scan allows).
const char* find_special_by(SpecialScan scan, const char* next, const char* stop);

/// The first CR, LF, NUL or 0x1A from `next` up to `stop`, or `stop` when there is none,
/// searched for the fastest way this processor allows.
const char* find_special(const char* next, const char* stop);

#endif
