#include "files/parse_number.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Bytes past this are not read, be they digits or a suffix. Leading blanks and the base prefix do
// not count towards it, but spacing inside a decimal number does.
constexpr std::size_t max_number_length = 255;
// Further digits are cut off, not rounded. Leading zeros do not use up any of the 18.
constexpr std::size_t max_significant_digits = 18;
constexpr int max_exponent = 32767;

bool is_suffix(char byte) { return byte == '%' || byte == '&' || byte == '!' || byte == '#'; }

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

char upper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte; }

// A whole number checked against the range that a "%" or "&" suffix demands.
void check_suffix(char suffix, bool whole, double value, const Site& site) {
  // "!" and "#" set no condition here, so they fit every value. "-32768%" passes, while "32768%"
  // and "1.0%" are type mismatches.
  bool fits = true;
  if (suffix == '%') fits = whole && value >= -32768.0 && value <= 32767.0;
  if (suffix == '&') fits = whole && value >= -2147483648.0 && value <= 2147483647.0;
  if (!fits) raise_failure(failure::type_mismatch, site);
}

// "&H1F", "&O17", "&17": a whole number in base 16 or 8. `text` starts after the "&".
double parse_radix_number(std::string_view text, const Site& site) {
  // Base 8 holds with or without the "O": "&O17" and "&17" are both 15.
  unsigned base = 8;
  if (!text.empty() && upper(text[0]) == 'H') {
    base = 16;
    text.remove_prefix(1);
  } else if (!text.empty() && upper(text[0]) == 'O') {
    text.remove_prefix(1);
  }
  text = text.substr(0, max_number_length);
  std::size_t next = 0;
  bool negative = false;
  if (next < text.size() && (text[next] == '+' || text[next] == '-')) {
    negative = text[next] == '-';
    ++next;
  }
  std::uint32_t digits = 0;
  for (; next < text.size(); ++next) {
    char byte = upper(text[next]);
    unsigned digit;
    if (is_digit(byte)) {
      digit = static_cast<unsigned>(byte - '0');
    } else if (base == 16 && byte >= 'A' && byte <= 'F') {
      digit = static_cast<unsigned>(byte - 'A' + 10);
    } else {
      break;
    }
    // An 8 or 9 ends an octal number: "&18" reads as 1.
    if (digit >= base) break;
    digits = digits * base + digit;  // more than 32 bits of digits wrap around
  }
  if (negative) digits = 0u - digits;
  // A pattern that fits 16 bits is read as a signed 16-bit number, a wider one as a signed 32-bit
  // number: "&HFFFF" is -1 and "&H8000" is -32768, but "&H10000" is 65536.
  double value = (digits >> 16) == 0
                     ? static_cast<double>(static_cast<std::int16_t>(digits & 0xFFFF))
                     : static_cast<double>(static_cast<std::int32_t>(digits));
  if (next < text.size() && is_suffix(text[next])) check_suffix(text[next], true, value, site);
  return value;
}

// Skips the bytes that a decimal number ignores wherever they stand.
std::size_t skip_spacing(std::string_view text, std::size_t next) {
  while (next < text.size() &&
         (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' || text[next] == '\n')) {
    ++next;
  }
  return next;
}

// The exponent at `next`: "E" or "D", a sign, digits (a letter without digits means 0); 0
// where there is none. `next` moves past it; `letter` says whether there was one.
long read_exponent(std::string_view text, std::size_t& next, bool& letter) {
  long exponent = 0;
  if (next >= text.size() || (upper(text[next]) != 'E' && upper(text[next]) != 'D')) return 0;
  letter = true;
  next = skip_spacing(text, next + 1);
  bool negative = false;
  if (next < text.size() && (text[next] == '+' || text[next] == '-')) {
    negative = text[next] == '-';
    next = skip_spacing(text, next + 1);
  }
  for (; next < text.size() && is_digit(text[next]); next = skip_spacing(text, next + 1)) {
    exponent = exponent * 10 + (text[next] - '0');
    if (exponent > max_exponent) exponent = max_exponent;
  }
  return negative ? -exponent : exponent;
}

double parse_decimal_number(std::string_view text, const Site& site) {
  std::size_t next = skip_spacing(text, 0);
  bool negative = false;
  if (next < text.size() && (text[next] == '+' || text[next] == '-')) {
    negative = text[next] == '-';
    next = skip_spacing(text, next + 1);
  }

  // The mantissa: its significant digits, and the power of ten of the last one kept.
  std::string significant;
  long scale = 0;
  bool any_digit = false;
  bool point = false;
  for (; next < text.size(); next = skip_spacing(text, next + 1)) {
    char byte = text[next];
    if (byte == '.') {
      if (point) break;
      point = true;
      continue;
    }
    if (!is_digit(byte)) break;
    any_digit = true;
    if (significant.empty() && byte == '0') {
      if (point) --scale;
    } else if (significant.size() < max_significant_digits) {
      significant += byte;
      if (point) --scale;
    } else if (!point) {
      ++scale;  // dropped, but it still moves the decimal point
    }
  }

  bool exponent_letter = false;
  long exponent = read_exponent(text, next, exponent_letter);

  double value = 0.0;
  if (!significant.empty()) {
    long power = scale + exponent;
    auto digit_count = static_cast<long>(significant.size());
    if (power + digit_count > 400) raise_failure(failure::overflow, site);
    if (power == 0) {
      // A whole number of at most 18 digits fits 64 bits, and its conversion rounds to the
      // nearest double as from_chars does.
      std::uint64_t whole = 0;
      for (char digit : significant)
        whole = whole * 10 + static_cast<std::uint64_t>(digit - '0');
      value = static_cast<double>(whole);
      if (negative) value = -value;
    } else if (power + digit_count >= -400) {
      std::string decimal = significant + "e" + std::to_string(power);
      std::from_chars_result result =
          std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
      if (result.ec == std::errc::result_out_of_range) {
        if (power + digit_count > 0) raise_failure(failure::overflow, site);
        value = 0.0;  // below the smallest double
      }
      if (value >= DBL_MAX) raise_failure(failure::overflow, site);
      if (negative && value != 0.0) value = -value;
    }
  }

  if (next < text.size() && is_suffix(text[next])) {
    char suffix = text[next];
    if ((suffix == '%' || suffix == '&') && !any_digit) {
      raise_failure(failure::type_mismatch, site);
    }
    check_suffix(suffix, any_digit && !point && !exponent_letter, value, site);
  }
  return value;
}

}  // namespace

double parse_number(const Text& text, const Site& site) {
  std::size_t start = 0;
  // A carriage return is not skipped here but in parse_decimal_number, so a "&" behind one does
  // not start a base 16 or 8 number.
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  std::string_view rest(text);
  rest.remove_prefix(start);
  if (!rest.empty() && rest[0] == '&') {
    rest.remove_prefix(1);
    return parse_radix_number(rest, site);
  }
  return parse_decimal_number(rest.substr(0, max_number_length), site);
}
