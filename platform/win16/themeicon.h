// The desktop's picture of a file type: the type of an extension in the XDG MIME database and
// its icon in the freedesktop icon theme (the stand-in for the icons that associations name on
// Windows, where a Linux association names no icon file).
#pragma once

#include <string>

#include "platform/win16/shellicon.h"

namespace kvwin {

// The theme icon (edge x edge) of files with that extension (without the dot): the MIME type's
// icon name, else its generic icon name. 0 when the theme has neither; iconName tells which
// name gave the icon.
HICON ExtractThemeIcon(const std::string& extension, int edge, std::string& iconName);

}  // namespace kvwin
