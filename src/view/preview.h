#ifndef TAVOK_VIEW_PREVIEW_H
#define TAVOK_VIEW_PREVIEW_H

#include <string>
#include <vector>

#include "view/screens.h"

/// A sink that writes the screens into `out` for a UTF-8 terminal, as they are drawn: SGR
/// colours, a clear before every screen after the first, each row reset at its end and shown
/// to the right margin where an erase coloured it.
ScreenSink terminal_sink(std::string& out);

/// The screens for a UTF-8 terminal, and one reset at the end.
std::string terminal_preview(const std::vector<Screen>& screens);

/// The head of the HTML page, up to the first screen.
std::string html_head(const std::string& title);

/// A sink that writes the screens into `out` as blocks of the HTML page, in the VGA palette.
ScreenSink html_sink(std::string& out);

/// What ends the page after the last screen.
std::string html_tail();

/// One self-contained HTML page with a block for every screen.
std::string html_preview(const std::vector<Screen>& screens, const std::string& title);

#endif
