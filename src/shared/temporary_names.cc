/*
 * Builds the names of new files and reads them back from one shared prefix and ending, so a change
 * to either reaches both sides. The host passed in should already have gone through
 * host_for_names, since neither the builders nor the parser alter it.
 */
#include "shared/temporary_names.h"

namespace {

constexpr std::string_view prefix = ".tavok-";
constexpr std::string_view ending = ".tmp";

// Reads a whole number of 1 to 9 decimal digits from the front of `text`, or fails.
std::optional<unsigned long> take_number(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  // Nine digits give at most 999,999,999, so the sum below fits even a 32-bit unsigned long.
  if (digits == 0 || digits > 9) return std::nullopt;  // a process number fits in 9 digits
  unsigned long number = 0;
  for (std::size_t i = 0; i < digits; ++i)
    number = number * 10 + static_cast<unsigned long>(text[i] - '0');
  text.remove_prefix(digits);
  return number;
}

}  // namespace

std::string temporary_name(unsigned long process, unsigned long serial, std::string_view host) {
  return std::string(prefix) + std::to_string(process) + "-" + std::to_string(serial) + "@" +
         std::string(host) + std::string(ending);
}

std::string temporary_name_pattern(std::string_view host) {
  return std::string(prefix) + "*@" + std::string(host) + std::string(ending);
}

std::string host_for_names(std::string_view host) {
  if (host.empty()) return "localhost";
  std::string safe;
  for (char c : host) {
    // Spelled-out ranges do not depend on the locale; '*' becomes '_', so a search pattern keeps
    // just its own star.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.';
    safe += plain ? c : '_';
  }
  return safe;
}

std::optional<TemporaryName> parse_temporary_name(std::string_view name, std::string_view host) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  TemporaryName parsed;
  std::optional<unsigned long> process = take_number(name);
  // A name that ends after the process number fails here too, as substr then gives an empty view.
  if (!process || *process == 0 || name.substr(0, 1) != "-") return std::nullopt;
  name.remove_prefix(1);
  std::optional<unsigned long> serial = take_number(name);
  if (!serial) return std::nullopt;
  // Comparing the whole rest refuses another host's names and anything after the ending.
  std::string tail = "@" + std::string(host) + std::string(ending);
  if (name != tail) return std::nullopt;
  parsed.process = *process;
  parsed.serial = *serial;
  return parsed;
}
