// Helpers shared by the parts of the file-system layer.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/fileio.h"
#include "foundation/startup.h"  // the version flags IsWinNT and IsWin95OrLater
#include "platform/win32/winbase.h"

namespace fsdetail {

// A 32-bit function of the layer is bound (its id is not negative).
inline bool Bound(LONG id) { return id >= 0; }

// Calls a bound 32-bit function by its id with pointer-wide arguments.
template <typename... A>
DWORD Call32(LONG id, A... args)
{
    return CallWin32Function({static_cast<std::uintptr_t>(args)...}, id);
}
template <typename T>
std::uintptr_t P(T* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The 32-bit last error (through the bound GetLastError).
WORD LastError32();

// ANSI (UTF-8) to OEM, cut to at most maxChars bytes, and back.
std::string ToOem(const char* ansi, size_t maxChars);
std::string ToAnsi(const char* oem);

// Copies text into a caller buffer of `size` bytes (zero-terminated, cut to fit).
void CopyTo(char* out, const std::string& text, size_t size);

// A packed DOS date-time of a UTC FILETIME through the bound 32-bit conversions; 0 when the
// local-time conversion is not bound. Years outside 1980-2107 are clamped as DOS clamps them.
DWORD DosTimeOfFileTime(const FILETIME& utc);

// Forgets the drive answers cached since the layer was bound (the CD-ROM masks).
void ResetDriveCaches();

}  // namespace fsdetail
