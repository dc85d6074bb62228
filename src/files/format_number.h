#ifndef TAVOK_FILES_FORMAT_NUMBER_H
#define TAVOK_FILES_FORMAT_NUMBER_H

#include "shared/numbers.h"
#include "shared/text.h"

/// The number text of a single: a sign ("-", or a blank) and at most 7 significant digits, in
/// plain notation or with an exponent ("1E+07").
Text format_number(Single value);

#endif
