#ifndef TAVOK_SHARED_SHOWN_LINE_H
#define TAVOK_SHARED_SHOWN_LINE_H

#include <string>
#include <string_view>

/// A line for standard error as a terminal is to show it, whatever the names in it hold: each
/// byte that a terminal would act on shown by its number ("\x1b" for an escape): the control
/// bytes, DEL and the 8-bit controls, alone or as UTF-8 spells them (0xc2 0x9b); every other
/// whole UTF-8 character kept. A line feed ends it.
std::string shown_on_one_line(std::string_view line);

#endif
