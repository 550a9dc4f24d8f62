// FIXME: small stand-ins for foundation helpers (OctalStrToInt, UnixToDosTime) that the archive readers use until the foundation provides them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"

namespace arcfb {


// Blanks skipped; stops at the first character that is neither a blank nor a digit.
std::int64_t OctalStrToInt(const char* text, std::size_t length);
// Seconds since 1970 (UTC) to a local DOS date-time; the flag applies the daylight-saving
// rule of that date (else the rule of now).
DWORD UnixToDosTime(std::int64_t seconds, bool daylight);

} // namespace arcfb
