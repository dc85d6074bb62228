#include "control/report_error.h"

#include <cstdio>

#include "files/text_file.h"
#include "platform/platform.h"
#include "shared/shown_line.h"

namespace {

constexpr int key_wait_pause_milliseconds = 250;

Text hexadecimal(std::uint16_t value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
  return digits;
}

}  // namespace

Text failure_report(const Failure& failure) {
  return "\r\n" + Text(failure_text(failure.number)) + " in " + "module " + "TAVOKRGP" +
         " at address " + hexadecimal(failure.segment) + ":" + hexadecimal(failure.offset) + "\r\n";
}

Text diagnostic_line(const Failure& failure) {
  Text line = "tavok: ";
  if (!failure.subject.empty()) line += failure.subject + ": ";
  line += failure_text(failure.number);
  if (!failure.cause.empty()) line += ": " + failure.cause;
  // One line, whatever the names in it hold, and no byte that a terminal would act on.
  return shown_on_one_line(line);
}

void report_error(const Failure& failure) {
  platform::write_output(failure_report(failure));
  close_every_file();  // the failure is reported already; a further one changes nothing
  platform::write_diagnostic(diagnostic_line(failure));
  if (platform::input_is_console() && platform::output_is_console()) {
    platform::write_output("\r\nHit any key to return to system");
    platform::wait_for_key(key_wait_pause_milliseconds);
    platform::write_output("\r\n");
  }
  platform::end_process(failure.number);
}
