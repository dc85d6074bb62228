#include "control/report_error.h"

#include <cstdio>

#include "files/text_file.h"
#include "platform/platform.h"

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
  // One line, whatever the names in it hold, and no byte that a terminal would act on: each
  // control byte is shown by its number (an escape as \x1b), the 8-bit ones too (0x9b starts
  // a control sequence as ESC [ does), alone or as UTF-8 spells them (0xc2 0x9b). A whole
  // UTF-8 character of any other kind is kept.
  Text shown;
  auto byte_at = [&](std::size_t at) { return static_cast<unsigned char>(line[at]); };
  for (std::size_t at = 0; at < line.size();) {
    unsigned value = byte_at(at);
    std::size_t length = value >= 0xF0 && value <= 0xF4   ? 4
                         : value >= 0xE0 && value <= 0xEF ? 3
                         : value >= 0xC2 && value <= 0xDF ? 2
                                                          : 1;
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i >= line.size() || (byte_at(at + i) & 0xC0) != 0x80) length = 1;
    }
    bool control = value < 0x20 || value == 0x7F ||
                   (length == 1 && value >= 0x80 && value <= 0x9F) ||
                   (length == 2 && value == 0xC2 && byte_at(at + 1) <= 0x9F);
    for (std::size_t i = 0; i < length; ++i) {
      if (!control) {
        shown += line[at + i];
        continue;
      }
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte_at(at + i)));
      shown += escaped;
    }
    at += length;
  }
  return shown + "\n";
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
