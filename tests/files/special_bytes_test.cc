#include "files/special_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/text_file.h"

namespace {

bool is_line_rule_byte(char byte) {
  return byte == '\r' || byte == '\n' || byte == '\0' || byte == '\x1a';
}

// A block of ordinary bytes: every other control byte (ESC among them), blanks, letters and
// bytes from 0x80 up, none of which the line rules look at.
std::string ordinary_block(std::size_t size) {
  std::string bytes;
  for (int value = 0; bytes.size() < size; value = (value + 7) % 256) {
    if (!is_line_rule_byte(static_cast<char>(value))) bytes += static_cast<char>(value);
  }
  return bytes;
}

// The offsets around the edges of a block and of every vector width, where a scan's steps
// begin and end.
std::vector<std::size_t> edge_offsets(std::size_t size) {
  std::vector<std::size_t> offsets;
  for (std::size_t edge :
       {std::size_t{0}, std::size_t{64}, std::size_t{128}, size / 2, size - 64, size}) {
    for (std::size_t at = edge >= 70 ? edge - 70 : 0; at < std::min(edge + 70, size); ++at)
      offsets.push_back(at);
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

std::vector<SpecialScan> available_scans() {
  std::vector<SpecialScan> scans;
  for (SpecialScan scan : special_scans)
    if (can_scan(scan)) scans.push_back(scan);
  return scans;
}

}  // namespace

// Each scan marks a block with one of the four bytes on every offset around its edges, filled
// to its end or cut short anywhere near the byte; every search from every place near it finds
// what a search byte by byte finds.
TEST(SpecialBytes, EveryScanMarksTheSameBytesAtEveryEdgeOfABlock) {
  const std::size_t size = read_block_size;
  const std::string block = ordinary_block(size);
  const std::vector<SpecialScan> scans = available_scans();
  ASSERT_FALSE(scans.empty());
  if (scans.size() == 1) GTEST_SKIP() << "this processor has only the plain scan";

  int mismatches = 0;
  std::vector<std::uint64_t> marks(mark_words(size));
  for (char special : {'\r', '\n', '\0', '\x1a'}) {
    for (std::size_t at : edge_offsets(size)) {
      std::string bytes = block;
      bytes[at] = special;
      for (std::size_t filled :
           {size, at + 1, at, std::min(at + 33, size), at + 64 < size ? at + 64 : size}) {
        for (SpecialScan scan : scans) {
          std::fill(marks.begin(), marks.end(), ~std::uint64_t{0});  // stale bits must go
          mark_special_bytes_by(scan, bytes.data(), filled, marks.data());
          for (std::size_t from : {std::size_t{0}, at > 64 ? at - 64 : 0, at > 31 ? at - 31 : 0,
                                   at > 0 ? at - 1 : 0, at, std::min(at + 1, filled), filled}) {
            if (from > filled) continue;
            auto expected = static_cast<std::size_t>(
                std::find_if(bytes.data() + from, bytes.data() + filled, is_line_rule_byte) -
                bytes.data());
            std::size_t found = next_marked(marks.data(), from);
            if (found != expected && ++mismatches <= 5) {
              ADD_FAILURE() << "scan " << static_cast<int>(scan) << ", byte "
                            << static_cast<int>(special) << " at " << at << " of " << filled
                            << ", from " << from << ": found " << found << ", expected "
                            << expected;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// All the scans give the same marks for every byte value at every offset of a few words.
TEST(SpecialBytes, EveryByteValueIsMarkedAlikeByEveryScan) {
  std::string bytes(256 + 63, 'x');
  for (int value = 0; value < 256; ++value)
    bytes[static_cast<std::size_t>(value) * 97 % bytes.size()] = static_cast<char>(value);
  std::vector<std::uint64_t> plain(mark_words(bytes.size()));
  mark_special_bytes_by(SpecialScan::plain, bytes.data(), bytes.size(), plain.data());
  int marked = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    marked += static_cast<int>(plain[i / 64] >> (i % 64) & 1);
  EXPECT_EQ(marked, 4);
  for (SpecialScan scan : available_scans()) {
    std::vector<std::uint64_t> marks(plain.size());
    mark_special_bytes_by(scan, bytes.data(), bytes.size(), marks.data());
    EXPECT_EQ(marks, plain) << static_cast<int>(scan);
  }
}
