// Advice in sh's words: paths quoted where sh would split or expand them.

#include <gtest/gtest.h>

#include "platform/platform.h"

TEST(PosixAdvice, PathsAreQuotedWhereShWouldSplitThem) {
  struct Case {
    std::string path;
    std::string word;
  } cases[] = {
      {"/bbs/misc/oneliner.ans", "/bbs/misc/oneliner.ans"},
      {"/AZ/az/09/x_y-z.w+v,u:t@s%r", "/AZ/az/09/x_y-z.w+v,u:t@s%r"},  // every safe kind
      {"", "''"},
      {"/bbs/a b", "'/bbs/a b'"},
      {"/bbs/it's", "'/bbs/it'\\''s'"},
      {"/bbs/$HOME/*", "'/bbs/$HOME/*'"},
      {"/bbs/a\tb;rm", "'/bbs/a\tb;rm'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::quoted_path(c.path), c.word) << c.path;
  EXPECT_EQ(platform::make_directory_command("/bbs/a b"), "mkdir -p '/bbs/a b'");
  EXPECT_EQ(platform::start_position_command("/bbs/it's/tavok.pla"),
            "printf ' 1 \\r\\n' > '/bbs/it'\\''s/tavok.pla'");
}
