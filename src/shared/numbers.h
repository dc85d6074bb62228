#ifndef TAVOK_SHARED_NUMBERS_H
#define TAVOK_SHARED_NUMBERS_H

#include <cstdint>

#include "shared/failure.h"

/// A number of the program: IEEE 754 single precision.
using Single = float;

/// The nearest 16-bit whole number (a tie goes to the even one), for a count or a position
/// handed to a text operation; a value outside -32,768 to 32,767 is failure 6.
std::int16_t to_int16(Single value, const Site& site = Site::current());

/// The value rounded to single precision (to nearest, ties to even); a value too large for
/// single precision is failure 6.
Single to_single(double value, const Site& site = Site::current());

#endif
