/*
 * Checks the table that turns a CP437 byte into a Unicode character, and the encoder that writes
 * it as UTF-8. Where iconv can convert CP437, its output for all 256 byte values must equal ours;
 * otherwise that comparison is skipped. Control bytes, which iconv passes through, are pinned by
 * known characters instead.
 */
#include "view/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// glibc's own CP437 table, through iconv; empty where iconv cannot convert from CP437.
std::string iconv_of_all_bytes() {
  // mkstemp replaces the X's in place, so this has to be a writable array; afterwards it holds the
  // real file name.
  char path[] = "/tmp/tvcXXXXXX";
  int descriptor = ::mkstemp(path);
  if (descriptor < 0) return "";
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte)
    bytes += static_cast<char>(byte);
  std::FILE* file = ::fdopen(descriptor, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  std::string command = "iconv -f CP437 -t UTF-8 " + std::string(path) + " 2>/dev/null";
  std::string converted;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      converted.append(buffer, count);
    // A failing status drops what was read, so the caller skips instead of comparing half a table.
    if (::pclose(pipe) != 0) converted.clear();
  }
  std::remove(path);
  return converted;
}

}  // namespace

TEST(Cp437, TheTableAgreesWithGlibc) {
  std::string converted = iconv_of_all_bytes();
  if (converted.empty()) GTEST_SKIP() << "iconv on this machine cannot convert from CP437";
  std::string ours;
  for (int byte = 0; byte < 256; ++byte) {
    // iconv gives the control characters themselves where the screen shows graphics.
    ours += byte < 0x20 || byte == 0x7F ? std::string(1, static_cast<char>(byte))
                                        : utf8(cp437_character(static_cast<unsigned char>(byte)));
  }
  EXPECT_EQ(ours, converted);
}

TEST(Cp437, ControlBytesShowAsTheirGraphics) {
  EXPECT_EQ(cp437_character(0x00), U' ');
  EXPECT_EQ(cp437_character(0x01), U'\u263A');
  EXPECT_EQ(cp437_character(0x0D), U'\u266A');
  EXPECT_EQ(cp437_character(0x1A), U'\u2192');
  EXPECT_EQ(cp437_character(0x1F), U'\u25BC');
  EXPECT_EQ(cp437_character(0x7F), U'\u2302');
  for (int byte = 0; byte < 0x20; ++byte) {
    // Byte 0 shows as a space; the others must lie past ASCII and the C1 controls.
    EXPECT_GE(cp437_character(static_cast<unsigned char>(byte)), byte == 0 ? 0x20u : 0xA0u);
  }
}

// One character for each length from one to four bytes: U+00E9 is 11 101001 in bits, giving 0xC3
// and 0xA9.
TEST(Cp437, Utf8HasEveryLength) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'\u2500'), "\xE2\x94\x80");
  EXPECT_EQ(utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
}
