#ifndef TAVOK_PLATFORM_SETTLING_H
#define TAVOK_PLATFORM_SETTLING_H

// How long a request that meets a refusal of the moment is made again, and how far apart: one
// schedule for each kind of hold-up, on every host. The host only pauses.

#include <functional>

namespace platform {

/// The refusals that pass in a moment, each waited out on its own schedule.
enum class Holdup {
  network_share,      ///< Another client of a network file system moves or holds the file:
                      ///< about a second, the first try again at once.
  sharing_violation,  ///< Another program on this machine holds the file: 200 ms.
  held_by_program,    ///< Another program on this machine holds a file that a run is to write
                      ///< or rename its new file over (a viewer showing the display file):
                      ///< two seconds.
};

/// Pauses the host for some milliseconds.
using Pause = std::function<void(unsigned milliseconds)>;

/// Waits by `pause` before the next try of a request that met a hold-up of this kind, as its
/// schedule says for the wait that `tries` counts (and counts up). False, with no wait, once the
/// schedule is spent. A pause of none is not handed to `pause`.
bool waited_out(Holdup kind, int& tries, const Pause& pause);

}  // namespace platform

#endif
