#ifndef TAVOK_CONTROL_REPORT_ERROR_H
#define TAVOK_CONTROL_REPORT_ERROR_H

#include "shared/failure.h"
#include "shared/text.h"

/// The one-line failure report, between its line ends.
Text failure_report(const Failure& failure);

/// The diagnostic line for standard error: "tavok: NAME: TEXT: CAUSE" and a line feed, with
/// the parts that the failure does not know left out.
Text diagnostic_line(const Failure& failure);

/// Reports the failure, closes every file, writes the diagnostic line, waits for a key at the
/// console and ends the process with the failure number as its status.
[[noreturn]] void report_error(const Failure& failure);

#endif
