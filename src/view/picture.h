#ifndef TAVOK_VIEW_PICTURE_H
#define TAVOK_VIEW_PICTURE_H

#include <string>

#include "view/ansi_export.h"

/// Draws the ANSI form (its width, its iCE colours) as a PNG picture through libansilove and
/// puts it in place of `path`: a new file beside it, renamed over it, never written through a
/// link of another user. A build without libansilove says that it draws no pictures.
void draw_picture(const AnsiForm& form, const std::string& path);

#endif
