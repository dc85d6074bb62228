#ifndef TAVOK_TESTS_SUPPORT_REPORT_PATTERN_H
#define TAVOK_TESTS_SUPPORT_REPORT_PATTERN_H

#include <regex>
#include <string>

/// The failure report, between its CR LF line ends, for failure texts matching `text` (a
/// regular expression); the call site is matched by its form.
inline std::regex report_pattern(const std::string& text = "([^\r\n]+)") {
  return std::regex("\r\n" + text + " in module TAVOKRGP at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
}

/// The one diagnostic line on standard error, whole: "tavok: ", what failed (the file as the
/// host names it), the failure text, what the host said and what to do, and the line end.
inline std::string diagnostic(const std::string& about, const std::string& text,
                              const std::string& cause) {
  return "tavok: " + about + ": " + text + ": " + cause + "\n";
}

/// The diagnostic line for a failure text where the name and the cause cannot be known
/// beforehand (a random board): both are there, and nothing else is.
inline std::regex diagnostic_form(const std::string& text) {
  return std::regex("tavok: [^\n]+: " + text + ": [^\n]+\n");
}

#endif
