// An address opened in the user's browser: through the shell's association of the address, else
// through the browser registered for .htm files.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

// Opens url (show: a SW_ value); false when no program took it.
bool OpenUrl(HWND window, const char* url, int show);
// The browser command line of a registered command: cut at "%1" (with its quotes), then a blank
// and the address as one argument.
std::string BrowserCommandLine(const std::string& registered, const std::string& url);
