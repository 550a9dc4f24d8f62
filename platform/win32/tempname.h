// Temporary file names shared by the 16-bit and the 32-bit GetTempFileName.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

namespace kvwin32 {

// "<dir>\<prefix><four hex digits>.TMP"; with unique 0 a fresh number whose file is created
// (O_EXCL). Returns the number used, 0 on failure (last error set).
UINT TempFileNameIn(const std::string& dir, const std::string& prefix, UINT unique, LPSTR out);

}  // namespace kvwin32
