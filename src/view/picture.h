#ifndef TAVOK_VIEW_PICTURE_H
#define TAVOK_VIEW_PICTURE_H

#include <string>

#include "view/ansi_export.h"

/// Draws the ANSI form (its width, its iCE colours, its letter spacing and font) as a PNG
/// picture through libansilove and puts it in place of `path` as tavok puts its own files,
/// never through a link of another user. A picture taller than one can hold, or one that the
/// drawer fails to make, is refused before the old picture is touched. A build without
/// libansilove says that it draws no pictures.
void draw_picture(const AnsiForm& form, const std::string& path);

#endif
