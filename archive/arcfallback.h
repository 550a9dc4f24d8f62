// FIXME: a stand-in for the foundation's UnixToDosTime, which the archive readers and unpackers
// use until the foundation provides it.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

namespace arcfb {

// Seconds since 1970 (UTC) to a local DOS date-time. Every Unix time of an archive takes the
// daylight-saving rule of its own date, whatever the flag says: the listing and the unpacked
// file then show the time `arj v`, `lha v` and `tar tv` show (the ARJ/LZH library converts
// through the same platform function).
DWORD UnixToDosTime(std::int64_t seconds, bool daylight);

} // namespace arcfb

namespace arcfb {

// FIXME: a stand-in for the foundation's DosToUnixTime, which the packers use until the
// foundation provides it. A local DOS date-time as seconds since 1970 (UTC); 0 gives 0.
std::int64_t DosToUnixTime(DWORD dosDateTime);

} // namespace arcfb
