#include "shared/temporary_names.h"

#include <gtest/gtest.h>

TEST(TemporaryNames, ANewFileIsKnownByItsHostAndNothingElseIs) {
  EXPECT_EQ(temporary_name(4711, 2, "node1"), ".tavok-4711-2@node1.tmp");
  EXPECT_EQ(temporary_name_pattern("node1"), ".tavok-*@node1.tmp");
  struct Case {
    const char* name;
    bool known;
    unsigned long process = 0;
    unsigned long serial = 0;
  } cases[] = {
      {".tavok-4711-2@node1.tmp", true, 4711, 2},
      {".tavok-4711-1-old@node1.tmp", false},  // no new file's name
      {".tavok-4711-2@node2.tmp", false},      // another node's, which it sweeps itself
      {".tavok-4711-2@node1.tmp.x", false},    // not one of ours at all
      {".tavok-4711-2@node1", false},
      {".tavok--2@node1.tmp", false},   // no process
      {".tavok-0-2@node1.tmp", false},  // a process number no process has
      {".tavok-x-2@node1.tmp", false},
      {".tavok-4711@node1.tmp", false},  // no serial
      {".tavok-4711-2-new@node1.tmp", false},
      {".tavok-10-0@node1.tmp", true, 10, 0},                // zero digits, serial 0
      {".tavok-123456789-2@node1.tmp", true, 123456789, 2},  // the longest process number
      {".tavok-4294967297-2@node1.tmp", false},              // past any process number
      {"tavok-4711-2@node1.tmp", false},
      {".TAVOK-4711-2@node1.tmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TemporaryName> parsed = parse_temporary_name(c.name, "node1");
    ASSERT_EQ(parsed.has_value(), c.known);
    if (!parsed) continue;
    EXPECT_EQ(parsed->process, c.process);
    EXPECT_EQ(parsed->serial, c.serial);
  }
  EXPECT_EQ(host_for_names("bbs.example-1"), "bbs.example-1");
  EXPECT_EQ(host_for_names("azAZ09"), "azAZ09");  // the ends of each range
  EXPECT_EQ(host_for_names("a b/c@d"), "a_b_c_d");
  EXPECT_EQ(host_for_names(""), "localhost");
}
