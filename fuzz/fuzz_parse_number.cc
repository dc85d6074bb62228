// Reads a number out of arbitrary text: a finite value, or failure 6 or 13.

#include <cmath>

#include "files/parse_number.h"
#include "fuzz_support.h"
#include "shared/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Text text(reinterpret_cast<const char*>(data), size);
  try {
    double value = parse_number(text);
    require(std::isfinite(value), "a value that is not finite");
    require(value == parse_number(text), "two readings differ");
    Single single = to_single(value);
    require(std::isfinite(single), "a single that is not finite");
  } catch (const Failure& failure) {
    require_number(failure, {6, 13});
  }
  return 0;
}
