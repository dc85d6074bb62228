#include "files/format_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kept_digits = 7;

}  // namespace

Text format_number(Single value) {
  Text sign = value < 0 ? "-" : " ";
  if (value == 0) return " 0";

  // A whole number of at most 7 digits (every position a run writes) is its digits as they
  // stand: the expansion below would keep all of them and add nothing.
  if (float whole = std::fabs(value); whole < 1e7f && whole == std::floor(whole)) {
    char written[8];
    auto [end, error] = std::to_chars(written, written + sizeof written, static_cast<long>(whole));
    if (error == std::errc()) return sign.append(written, end);
  }

  // The decimal expansion to 16 significant digits: "d.ddddddddddddddde+XX".
  char expansion[40];
  std::snprintf(expansion, sizeof expansion, "%.15e", std::fabs(static_cast<double>(value)));
  std::string digits;
  for (int i = 0; i < 17; ++i) {
    if (expansion[i] != '.') digits += expansion[i];
  }
  int power_of_first = std::atoi(expansion + 18);

  // Keep 7 digits, rounding up when the 8th is 5 or more; all 9s carry to a 1 one place up.
  bool round_up = digits[kept_digits] >= '5';
  digits.resize(kept_digits);
  if (round_up) {
    int i = kept_digits - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++power_of_first;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  int n = static_cast<int>(digits.size());
  int e = power_of_first - (n - 1);  // power of ten of the last digit
  Text body;
  if (std::abs(e) <= 7 && n + e <= 7) {
    if (e >= 0) {
      body = digits + std::string(static_cast<std::size_t>(e), '0');
    } else if (n + e > 0) {
      body = digits.substr(0, static_cast<std::size_t>(n + e)) + "." +
             digits.substr(static_cast<std::size_t>(n + e));
    } else {
      body.assign(1, '.').append(static_cast<std::size_t>(-(n + e)), '0').append(digits);
    }
  } else {
    int exponent = e + n - 1;
    char written[16];
    std::snprintf(written, sizeof written, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    body = digits.substr(0, 1);
    if (n > 1) body.append(1, '.').append(digits, 1);
    body.append(written);
  }
  return sign + body;
}
