// The Windows process: its command line's start, the break keys, standard streams the shell
// closed, and its end.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

namespace {

// The break keys are ignored from the start of the run to its end.
BOOL WINAPI ignore_break(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

void begin_run() {
  // A drive that is not ready fails the open (71) instead of holding an unattended run at a
  // dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  note_consoles();
  SetConsoleCtrlHandler(ignore_break, TRUE);
}

Refusal act_as_owner_of_current_directory() { return Refusal::none; }  // no root to leave

void fail_writes_past_size_limit() {}  // no signal ends a process for a file's size here

void end_process(int status) {
  SetConsoleCtrlHandler(ignore_break, FALSE);
  std::exit(status);
}

// The break keys are ignored for the whole run already; no other signal ends a process here.
void hold_ending_signals() {}

void release_ending_signals() {}

bool processor_runs_avx2() { return IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE); }

ClosedStreams open_closed_standard_streams() {
  // A standard handle that is missing takes no number a file could get on this host.
  auto missing = [](DWORD stream) {
    HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
    // A handle that names nothing (a stream closed by the starting shell) has no type.
    SetLastError(NO_ERROR);
    return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
  };
  return {missing(STD_INPUT_HANDLE), missing(STD_OUTPUT_HANDLE), missing(STD_ERROR_HANDLE)};
}

}  // namespace platform
