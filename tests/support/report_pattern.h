#ifndef TAVOK_TESTS_SUPPORT_REPORT_PATTERN_H
#define TAVOK_TESTS_SUPPORT_REPORT_PATTERN_H

#include <regex>
#include <string>

/// The failure report, between its CR LF line ends, for failure texts matching `text` (a
/// regular expression); the call site is matched by its form.
inline std::regex report_pattern(const std::string& text = "([^\r\n]+)") {
  return std::regex("\r\n" + text + " in module TAVOKRGP at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
}

#endif
