#ifndef TAVOK_FILES_PARSE_NUMBER_H
#define TAVOK_FILES_PARSE_NUMBER_H

#include "shared/failure.h"
#include "shared/text.h"

/// The number at the start of a text, read by the program's number rules (decimal with an
/// optional exponent, or "&H" hexadecimal and "&O" octal); 0 when there is none. A value at the
/// top of the double range is failure 6; a type suffix that the value does not fit, failure 13.
double parse_number(const Text& text, const Site& site = Site::current());

#endif
