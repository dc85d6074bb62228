#ifndef TAVOK_VIEW_ANSI_EXPORT_H
#define TAVOK_VIEW_ANSI_EXPORT_H

#include <string>
#include <string_view>

/// A display file as a standard ANSI file, for a board that reads ANSI and no pipe codes:
/// CP437 bytes as they stand, "%CL" as clear-screen and home, pipe colours as SGR (the bright
/// foregrounds as bold), caret codes dropped, and a reset at the end.
std::string ansi_of(std::string_view display);

/// A SAUCE record for an ANSI file of `bytes` (80 columns, its lines counted), with the title
/// (cut to 35 characters) and the date ("CCYYMMDD"), and the 0x1A that goes before it.
std::string sauce_for(std::string_view bytes, std::string_view title, std::string_view date);

#endif
