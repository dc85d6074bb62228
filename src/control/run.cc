#include "control/run.h"

#include <new>
#include <string>

#include "control/arguments.h"
#include "control/choose_entry.h"
#include "control/report_error.h"
#include "control/usage.h"
#include "display/display_file.h"
#include "display/fit_text.h"
#include "files/position_file.h"
#include "files/refusals.h"
#include "files/text_file.h"
#include "platform/platform.h"
#include "shared/run_state.h"

namespace {

// Memory set aside when the run starts and given back before a failure is reported: a run that
// has run out of memory still has what its report takes (its strings, the diagnostic line).
constexpr std::size_t report_reserve_size = 16 * 1024;

// Says what ran out of memory where a text operation did not: the file open at the time, if
// any, and what to do.
void explain_out_of_memory(Failure& failure) {
  if (failure.number != failure::out_of_string_space) return;
  if (failure.subject.empty()) {
    std::string open = host_name(file_channel);
    failure.subject = open.empty() ? "memory" : open;
  }
  if (failure.cause.empty()) failure.cause = out_of_memory_cause;
}

}  // namespace

void run(int argc, char** argv) {
  platform::begin_run();
  keep_current_directories();
  void* reserve = nullptr;
  RunState state;
  Text command_tail;
  try {
    // Called as a function, not by a new-expression, so that the compiler keeps it.
    reserve = ::operator new(report_reserve_size);
    command_tail = platform::command_tail(argc, argv);
    Asked asked = parse_arguments(state, command_tail);
    if (asked != Asked::run) answer_without_run(asked, command_tail);
    act_as_board_user();
    choose_entry(state);
    refuse_display_over_files_read(state.display_path);
    if (state.wrapped == 1) platform::sweep_leftovers_in_this_run();
    save_position(state);
    fit_text(state);
    write_display(state);
    end_run();
  } catch (Failure& failure) {
    ::operator delete(reserve);
    explain_out_of_memory(failure);
    // A command line that most likely meant another colour or path says so beside any failure.
    std::string note = colour_note(command_tail);
    if (!note.empty()) failure.cause += (failure.cause.empty() ? "" : "; ") + note;
    report_error(failure);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the text operations, which report it themselves.
    ::operator delete(reserve);
    Failure failure = failure_at(failure::out_of_string_space, Site::current());
    explain_out_of_memory(failure);
    report_error(failure);
  }
}

void end_run() {
  close_all_files();
  platform::end_process(0);
}
