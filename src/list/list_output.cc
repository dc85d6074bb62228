/*
 * Sends results to standard output and complaints to standard error, and turns a failed write of
 * results into exit status 1. The state below is set by begin_output, updated by each put and
 * judged in finish_output.
 */
#include "list/list_output.h"

#include "files/refusals.h"
#include "platform/platform.h"
#include "shared/shown_line.h"

namespace {

bool closed_at_start = false;
bool lost = false;  // bytes that a closed output could not take
platform::Refusal first_refusal = platform::Refusal::none;

void note(platform::Refusal refusal) {
  // Keeps the earliest refusal, so that a later failure of the close cannot hide the first cause.
  if (first_refusal == platform::Refusal::none) first_refusal = refusal;
}

}  // namespace

void begin_output() {
  closed_at_start = platform::open_closed_standard_streams().output;
  platform::fail_writes_past_size_limit();
}

void put(std::string_view bytes) {
  // An empty write loses nothing, so it leaves the exit status alone.
  if (closed_at_start) lost = lost || !bytes.empty();
  if (closed_at_start || first_refusal != platform::Refusal::none) return;
  note(platform::write_standard_output(bytes));
}

void say(const std::string& line) { put(shown_on_one_line(line)); }

void complain(const std::string& line) {
  platform::write_diagnostic(shown_on_one_line("tavok-list: " + line));
}

int finish_output(int status) {
  if (closed_at_start) {
    if (!lost) return status;
    complain(
        "standard output: it is closed, so nothing could be said; open it (>/dev/null "
        "to discard it)");
    return 1;
  }
  note(platform::close_standard_output());
  if (first_refusal == platform::Refusal::none) return status;
  complain("standard output: " +
           cause_of(first_refusal, FileActivity::writing_device, "standard output"));
  return 1;
}
