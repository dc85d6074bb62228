/*
 * Carries one RunState from the command line through choosing, fitting and writing the entry. The
 * order matters: fit_text needs the entry text already chosen, and write_display needs it fitted.
 * A Failure raised inside the try block skips the remaining steps and ends in report_error.
 */
#include "control/run.h"

#include <new>

#include "control/arguments.h"
#include "control/report_error.h"
#include "display/display_file.h"
#include "display/fit_text.h"
#include "files/one_liner_list.h"
#include "files/position_file.h"
#include "files/text_file.h"
#include "platform/platform.h"
#include "shared/run_state.h"

void run(int argc, char** argv) {
  platform::begin_run();
  keep_current_directories();
  RunState state;
  try {
    parse_arguments(state, platform::command_tail(argc, argv));
    act_as_board_user();
    count_entries(state);
    read_position(state);
    if (state.wrapped == 0) select_entry(state);
    if (state.wrapped == 1) use_credit_line(state);
    save_position(state);
    fit_text(state);
    write_display(state);
    // Still inside the try block, so a Failure raised while closing would be reported instead of
    // ending with status 0.
    end_run();
  } catch (const Failure& failure) {
    report_error(failure);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the text operations, which report it themselves.
    report_error(failure_at(failure::out_of_string_space, Site::current()));
  }
}

void end_run() {
  close_all_files();
  platform::end_process(0);
}
