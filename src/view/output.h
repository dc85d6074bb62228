#ifndef TAVOK_VIEW_OUTPUT_H
#define TAVOK_VIEW_OUTPUT_H

#include <string>

#include "platform/platform.h"

/// A failure that ends tavok-view, said in one line after "tavok-view: ".
struct Failed {
  std::string message;
};

/// Why the host refused a write or a file, in a few words.
std::string reason_of(platform::Refusal refusal);

/// Gives each standard stream that is closed the null device, so that no file opened takes
/// its place; a standard output that was closed refuses every write from then on.
void guard_standard_streams();

/// True when standard input was closed when guard_standard_streams looked.
bool standard_input_was_closed();

/// Standard output, written in large pieces, its bytes as they stand (binary on every host; a
/// Windows console is handed the characters they mean): every write is checked, and so is the
/// close.
class Output {
 public:
  /// Writes and empties `bytes` once they are many, or at once when `now`.
  void send(std::string& bytes, bool now = false);

  /// Closes standard output, so that a refusal that comes only then is not missed.
  void close();
};

#endif
