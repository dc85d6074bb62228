#include "platform/settling.h"

#include <span>

namespace platform {
namespace {

// A schedule: its first pauses one by one, then a steady pause so many times.
struct Schedule {
  Holdup kind;
  std::span<const unsigned> rising;
  unsigned steady;
  int steady_count;
};

// Short at first: most clients let go within moments.
constexpr unsigned share_rising[] = {0, 1, 2, 4, 8, 16, 32, 64, 125};

// Short at first, then often enough that a viewer letting go is seen within moments.
constexpr unsigned held_rising[] = {1, 2, 4, 8, 16, 32, 64};

constexpr Schedule schedules[] = {
    {Holdup::network_share, share_rising, 250, 3},
    {Holdup::sharing_violation, {}, 5, 40},
    {Holdup::held_by_program, held_rising, 50, 38},
};

constexpr const Schedule& schedule_of(Holdup kind) { return schedules[static_cast<int>(kind)]; }

static_assert(schedule_of(Holdup::network_share).kind == Holdup::network_share &&
                  schedule_of(Holdup::sharing_violation).kind == Holdup::sharing_violation &&
                  schedule_of(Holdup::held_by_program).kind == Holdup::held_by_program,
              "each kind's row stands at its own place");

}  // namespace

bool waited_out(Holdup kind, int& tries, const Pause& pause) {
  const Schedule& schedule = schedule_of(kind);
  const int rising = static_cast<int>(schedule.rising.size());
  if (tries >= rising + schedule.steady_count) return false;
  unsigned milliseconds =
      tries < rising ? schedule.rising[static_cast<std::size_t>(tries)] : schedule.steady;
  ++tries;
  if (milliseconds > 0) pause(milliseconds);
  return true;
}

}  // namespace platform
