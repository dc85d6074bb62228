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
  for (std::size_t edge : {std::size_t{0}, std::size_t{16}, std::size_t{32}, std::size_t{64},
                           size / 2, size - 64, size - 32, size - 16, size}) {
    for (std::size_t at = edge >= 40 ? edge - 40 : 0; at < std::min(edge + 40, size); ++at)
      offsets.push_back(at);
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

}  // namespace

TEST(SpecialBytes, EveryScanFindsTheSameByteAtEveryEdgeOfABlock) {
  const std::size_t size = read_block_size;
  const std::string block = ordinary_block(size);
  const std::vector<std::size_t> offsets = edge_offsets(size);
  std::vector<SpecialScan> scans;
  for (SpecialScan scan : special_scans)
    if (can_scan(scan)) scans.push_back(scan);
  ASSERT_FALSE(scans.empty());
  if (scans.size() == 1) GTEST_SKIP() << "this processor has only the plain scan";

  int mismatches = 0;
  for (char special : {'\r', '\n', '\0', '\x1a'}) {
    for (std::size_t at : offsets) {
      std::string bytes = block;
      bytes[at] = special;
      const char* data = bytes.data();
      // Searches that start on each side of the byte and stop short of it, at it and past it.
      for (std::size_t from : {std::size_t{0}, at > 33 ? at - 33 : 0, at > 31 ? at - 31 : 0,
                               at > 15 ? at - 15 : 0, at > 0 ? at - 1 : 0, at, at + 1}) {
        for (std::size_t to : {size, at + 1, at, std::min(at + 17, size)}) {
          if (from > to || to > size) continue;
          const char* expected = std::find_if(data + from, data + to, is_line_rule_byte);
          for (SpecialScan scan : scans) {
            const char* found = find_special_by(scan, data + from, data + to);
            if (found != expected && ++mismatches <= 5) {
              ADD_FAILURE() << "scan " << static_cast<int>(scan) << " byte "
                            << static_cast<int>(special) << " at " << at << ", from " << from
                            << " to " << to << ": found " << (found - data) << ", expected "
                            << (expected - data);
            }
          }
          if (find_special(data + from, data + to) != expected && ++mismatches <= 5) {
            ADD_FAILURE() << "the chosen scan misses byte " << static_cast<int>(special) << " at "
                          << at;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(SpecialBytes, ABlockOfOrdinaryBytesHoldsNone) {
  const std::string block = ordinary_block(read_block_size);
  for (SpecialScan scan : special_scans) {
    if (!can_scan(scan)) continue;
    EXPECT_EQ(find_special_by(scan, block.data(), block.data() + block.size()),
              block.data() + block.size())
        << static_cast<int>(scan);
  }
}
