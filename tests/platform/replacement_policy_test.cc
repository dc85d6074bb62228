/*
 * Checks the rules for temporary new files without touching a disk: when a leftover counts as
 * stale, how a directory is swept of such files, and how a new one gets its name. Lambdas stand in
 * for the host's clock, directory listing, process check, removal and file creation, and they
 * record their calls, so the tests pin down the order and number of host calls as well as the
 * results. The sweep test depends on state that the platform code keeps between calls, so its
 * steps must stay in order.
 */
#include "platform/replacement_policy.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::SweepRules;

// Under the windows rules this moment is 1,000,000,000 ticks, or 100 seconds, past a file date of
// 0. The windows case dated 0 is therefore stale only while stale_after_seconds is below 100.
constexpr long long now = 1'000'000'000;
constexpr long long windows_ticks = 10'000'000;  // 100 ns

// The second value is the number of clock ticks in a second, by which the limit in seconds is
// scaled before it is compared with a file's age.
const SweepRules posix{"node1", 1};
const SweepRules windows{"node1", windows_ticks};

}  // namespace

TEST(ReplacementPolicy, ANewFileIsStaleOncePastTheLimitWithItsMakerGone) {
  constexpr long long limit = stale_after_seconds;
  // The distance from this date to now does not fit in a long long, so the case covers a date for
  // which a plain subtraction would overflow.
  constexpr long long oldest = std::numeric_limits<long long>::min();
  struct Case {
    const char* what;
    const SweepRules& rules;
    const char* name;
    std::optional<long long> written;  // nothing: no plain file
    bool maker_gone;
    bool stale;
    // The process is asked about only when name, host and age already point to a stale file, so a
    // file exactly at the limit leaves this false even though its maker is gone.
    bool process_asked;
  } cases[] = {
      {"at the limit", posix, ".tavok-4711-2@node1.tmp", now - limit, true, false, false},
      {"a second past it", posix, ".tavok-4711-2@node1.tmp", now - limit - 1, true, true, true},
      {"at the limit in ticks", windows, ".tavok-4711-2@node1.tmp", now - limit * windows_ticks,
       true, false, false},
      {"a tick past it", windows, ".tavok-4711-2@node1.tmp", now - limit * windows_ticks - 1, true,
       true, true},
      {"written later than now", posix, ".tavok-4711-2@node1.tmp", now + 5, true, false, false},
      {"dated at the clock's start", posix, ".tavok-4711-2@node1.tmp", oldest, true, true, true},
      {"its maker still runs", posix, ".tavok-4711-2@node1.tmp", 0, false, false, true},
      {"no plain file", posix, ".tavok-4711-2@node1.tmp", std::nullopt, true, false, false},
      {"another host's", posix, ".tavok-4711-2@node2.tmp", 0, true, false, false},
      {"no new file at all", posix, "tavok.pla", 0, true, false, false},
      {"no new file's name", windows, ".tavok-4711-1-old@node1.tmp", 0, true, false, false},
      {"a new file of serial 1", windows, ".tavok-4711-1@node1.tmp", 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int dated = 0;
    std::vector<unsigned long> asked;
    bool stale = platform::is_stale_temporary(
        c.name, now, c.rules,
        [&] {
          ++dated;
          return c.written;
        },
        [&](unsigned long process) {
          asked.push_back(process);
          return c.maker_gone;
        });
    EXPECT_EQ(stale, c.stale);
    // The number asked about is the first one in the name, 4711, and it is asked at most once.
    EXPECT_EQ(asked,
              c.process_asked ? std::vector<unsigned long>{4711} : std::vector<unsigned long>{});
    // A directory's other files are never looked at.
    bool ours = std::string(c.name).find("@node1.tmp") != std::string::npos;
    EXPECT_TRUE(ours || dated == 0) << dated;
  }
}

TEST(ReplacementPolicy, EachDirectoryIsSweptOnceARunAllListedBeforeAnyIsRemoved) {
  const std::string killed = ".tavok-70-3@node1.tmp";
  const std::string fresh = ".tavok-70-4@node1.tmp";
  std::map<std::string, std::vector<std::string>> directories = {
      {"/board-a", {"tavok.txt", killed, fresh, ".tavok-70-5@node2.tmp"}},
      {"/board-b", {killed}},
      {"/board-c", {"tavok.txt", "show.ans"}},
  };
  std::vector<std::string> calls;
  auto sweep = [&](const std::string& directory) {
    platform::SweepCalls host;
    host.now = [&] {
      calls.push_back("now");
      return now;
    };
    // The date is handed over as a function, so that a sweep can pass over a name without dating
    // its file.
    host.list = [&](const auto& take) {
      for (const std::string& name : directories[directory]) {
        calls.push_back("list " + name);
        // Only the fresh file is dated now, at age zero; the others are 1,000,000,000 seconds old
        // under the posix rules.
        take(name, [&] { return name == fresh ? now : 0; });
      }
    };
    host.gone = [](unsigned long) { return true; };
    // Removal is only recorded and the map keeps the name, so an empty second sweep shows that the
    // directory was remembered, not that its leftovers were gone.
    host.remove = [&](const std::string& name) { calls.push_back("remove " + name); };
    calls.clear();
    platform::sweep_stale_temporaries(directory, posix, host);
    return calls;
  };
  // The clock is asked once, at the first new file's name.
  const std::vector<std::string> board_a = {
      "list tavok.txt",  "list " + killed, "now", "list " + fresh, "list .tavok-70-5@node2.tmp",
      "remove " + killed};
  platform::forget_swept_directories();
  EXPECT_EQ(sweep("/board-a"), std::vector<std::string>{});  // not a run that sweeps
  platform::sweep_leftovers_in_this_run();
  EXPECT_EQ(sweep("/board-a"), board_a);
  EXPECT_EQ(sweep("/board-a"), std::vector<std::string>{});
  EXPECT_EQ(sweep("/board-b"),
            (std::vector<std::string>{"list " + killed, "now", "remove " + killed}));
  EXPECT_EQ(sweep("/board-c"), (std::vector<std::string>{"list tavok.txt", "list show.ans"}));
  // A process that goes on past a run's files sweeps again.
  platform::forget_swept_directories();
  // Forgetting the swept directories does not undo sweep_leftovers_in_this_run, which is why this
  // sweep runs without a second call of it.
  EXPECT_EQ(sweep("/board-a"), board_a);
}

TEST(ReplacementPolicy, ANewFileTakesTheNextNameThatNoFileHas) {
  using platform::Refusal;
  // More than the 100 names that are tried at most, so the host never reaches its answer.
  constexpr int always = 1000;
  struct Case {
    const char* what;
    int taken;        // names taken before the host answers
    Refusal answer;   // then: made (none) or refused
    int tries;        // names handed to the host
    Refusal refusal;  // what the caller is told
  } cases[] = {
      {"made at once", 0, Refusal::none, 1, Refusal::none},
      {"three names taken", 3, Refusal::none, 4, Refusal::none},
      {"the last name free", platform::most_name_attempts - 1, Refusal::none, 100, Refusal::none},
      {"refused at once", 0, Refusal::access_denied, 1, Refusal::access_denied},
      {"refused after a name taken", 1, Refusal::no_space, 2, Refusal::no_space},
      {"every name taken", always, Refusal::none, 100, Refusal::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::NewNames names{4711, "node1", 20};
    std::vector<std::string> tried;
    platform::Result<platform::Temporary> made =
        platform::create_under_new_name("/board/", names, [&](const std::string& name) {
          tried.push_back(name);
          // The current name is already counted here: with three taken, tries one to three fail
          // and the fourth gets the answer.
          if (static_cast<int>(tried.size()) <= c.taken) {
            return platform::Creation{.name_taken = true};
          }
          if (c.answer != Refusal::none) return platform::Creation{.refusal = c.answer};
          return platform::Creation{.handle = 7};
        });
    EXPECT_EQ(made.refusal, c.refusal);
    // This must stop the test on a mismatch, because the loop below indexes tried up to c.tries.
    ASSERT_EQ(static_cast<int>(tried.size()), c.tries);
    // Each try is this process's next serial on this host, and the series goes on from there.
    for (int i = 0; i < c.tries; ++i)
      EXPECT_EQ(tried[i], temporary_name(4711, 21 + i, "node1"));
    // The serial is left at the last one tried, whether or not a file was made: four tries from 20
    // end at 24.
    EXPECT_EQ(names.serial, 20u + c.tries);
    EXPECT_EQ(made.value.handle, c.refusal == Refusal::none ? 7 : -1);
    if (c.refusal == Refusal::none) {
      EXPECT_EQ(made.value.path, "/board/" + tried.back());
    }
  }
}
