#include "platform/settling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

TEST(Settling, EachHoldupWaitsSoManyTimesSoLongInAllThenNoMore) {
  using platform::Holdup;
  struct Case {
    Holdup kind;
    int waits;
    unsigned total_milliseconds;
    bool first_at_once;  // the first try again comes without a pause
  } cases[] = {
      {Holdup::network_share, 12, 1002, true},
      {Holdup::sharing_violation, 40, 200, false},
      {Holdup::held_by_program, 45, 2027, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::vector<unsigned> pauses;
    auto pause = [&](unsigned milliseconds) { pauses.push_back(milliseconds); };
    int tries = 0;
    int waits = 0;
    while (waits <= 1000 && platform::waited_out(c.kind, tries, pause)) {
      ++waits;
      if (waits == 1) {
        EXPECT_EQ(pauses.empty(), c.first_at_once);
      }
    }
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(tries, c.waits);
    EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), 0u), c.total_milliseconds);
    // A pause of none is never asked of the host.
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 0u), 0);
    // Once spent it stays spent, and pauses no more.
    std::size_t paused = pauses.size();
    EXPECT_FALSE(platform::waited_out(c.kind, tries, pause));
    EXPECT_EQ(pauses.size(), paused);
  }
}
