#ifndef TAVOK_TESTS_SUPPORT_REPORT_PATTERN_H
#define TAVOK_TESTS_SUPPORT_REPORT_PATTERN_H

#include <regex>
#include <string>

/// The failure report, between its CR LF line ends, for failure texts matching `text` (a
/// regular expression); the call site is matched by its form.
inline std::regex report_pattern(const std::string& text = "([^\r\n]+)") {
  return std::regex("\r\n" + text + " in module TAVOKRGP at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
}

/// The one diagnostic line on standard error for a failure text: "tavok: ", what failed, the
/// text, what the host said and what to do; `about` and `cause` match those two parts.
inline std::regex diagnostic_pattern(const std::string& text, const std::string& about = "[^\n]+",
                                     const std::string& cause = "[^\n]+") {
  return std::regex("tavok: (" + about + ": )?" + text + "(: " + cause + ")?\n");
}

#endif
