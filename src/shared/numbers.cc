#include "shared/numbers.h"

#include <cfloat>
#include <cmath>

std::int16_t to_int16(Single value, const Site& site) {
  // nearbyint rounds to nearest with ties to even in the default rounding mode.
  double whole = std::nearbyint(static_cast<double>(value));
  if (!(whole >= -32768.0 && whole <= 32767.0)) raise_failure(failure::overflow, site);
  return static_cast<std::int16_t>(whole);
}

Single to_single(double value, const Site& site) {
  // Halfway between the largest single and the next power of two: from there on (the tie
  // included, since the largest single is odd) a value rounds to infinity.
  constexpr double limit = static_cast<double>(FLT_MAX) + 0x1p103;
  if (!(std::fabs(value) < limit)) raise_failure(failure::overflow, site);
  return static_cast<Single>(value);
}
