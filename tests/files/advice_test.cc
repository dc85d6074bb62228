#include "files/advice.h"

#include <gtest/gtest.h>

TEST(Advice, ANearNameIsOneEditAwayOrTwoInALongName) {
  struct Case {
    std::vector<std::string> entries;
    std::string name;
    std::optional<std::string> near;
  } cases[] = {
      {{"sub"}, "sbu", "sub"},                     // two neighbours swapped
      {{"subs", "su", "sob"}, "sub", "sob"},       // added, dropped, changed
      {{"su", "subs"}, "sub", "su"},               // equally near: byte order
      {{"SUBAZ"}, "subaz", std::nullopt},          // the same but for case
      {{"Sob"}, "sUB", "Sob"},                     // case counts for nothing
      {{"sub"}, "sub", std::nullopt},              // the name itself is not near
      {{"bus"}, "sub", std::nullopt},              // two edits in a short name
      {{"abcde"}, "baced", std::nullopt},          // five letters: one edit only
      {{"abcdef"}, "bacedf", "abcdef"},            // six: two
      {{"abcdef"}, "badcfe", std::nullopt},        // but not three
      {{"misc", "misc2", "mis"}, "msic", "misc"},  // nearest of several
      {{"zz", "az", "za"}, "aa", "az"},            // ties by byte order
      {{}, "sub", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(near_name(c.entries, c.name), c.near);
  }
}
