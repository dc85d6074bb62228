#ifndef TAVOK_VIEW_PREVIEW_H
#define TAVOK_VIEW_PREVIEW_H

#include <string>
#include <vector>

#include "view/screens.h"

/// The screens for a UTF-8 terminal: SGR colours, a clear before every screen that a "%CL"
/// began, and one reset at the end.
std::string terminal_preview(const std::vector<Screen>& screens);

/// One self-contained HTML page with a block for every screen, in the VGA palette.
std::string html_preview(const std::vector<Screen>& screens, const std::string& title);

#endif
