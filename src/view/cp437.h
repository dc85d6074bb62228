#ifndef TAVOK_VIEW_CP437_H
#define TAVOK_VIEW_CP437_H

#include <string>

/// The Unicode character that a CP437 byte shows on the screen, the graphics of the bytes below
/// 0x20 and of 0x7F included.
char32_t cp437_character(unsigned char byte);

/// The UTF-8 bytes of a Unicode character.
std::string utf8(char32_t character);

#endif
