// Names handed to the DOS functions: OEM text to the host model's paths.
#pragma once

#include <string>

#include "platform/host/hostpath.h"
#include "platform/win16/wintypes.h"

namespace kvdos {

// The OEM (CP437) text as UTF-8.
std::string AnsiOf(LPCSTR oem);

// The host path of an OEM name; the DOS error when its drive or folder is missing.
kvhost::ResolvedPath Resolve(LPCSTR oemName);

// The DOS error for a 32-bit error number.
WORD DosError(WORD win32Error);

}  // namespace kvdos
