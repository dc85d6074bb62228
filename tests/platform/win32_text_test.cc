// How the Windows host stores a word of the command line as CP437: each character as itself,
// a few punctuation marks as their plain spelling, and no letter as a look-alike.

#include <gtest/gtest.h>

#include "platform/platform.h"

TEST(WindowsText, EachCharacterIsStoredAsItselfOrRefusedByItsPlace) {
  struct Case {
    std::string text;     // UTF-8
    std::string bytes;    // CP437, up to the first character refused
    std::size_t refused;  // that character's place, or 0
  } cases[] = {
      {"caf\xc3\xa9 \xce\xa9", "caf\x82 \xea", 0},      // e acute, capital omega
      {"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", "za", 3},  // z with a dot: no look-alike z
      {"a\xe2\x80\x94"
       "b \xe2\x80\x9cq\xe2\x80\x9d",
       "a-b \"q\"", 0},                    // em dash, quotes
      {"wait\xe2\x80\xa6", "wait...", 0},  // ellipsis
      {"5 \xe2\x82\xac", "5 ", 3},         // euro sign
      {"\xf0\x9f\x98\x80!", "", 1},        // a character beyond 0xFFFF
      {"why?", "why?", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t refused = 99;
    std::string bytes = platform::to_cp437(c.text, refused);
    EXPECT_EQ(refused, c.refused);
    if (c.refused == 0) {
      EXPECT_EQ(bytes, c.bytes);
    }
    EXPECT_EQ(bytes.substr(0, c.bytes.size()), c.bytes);
  }
}
