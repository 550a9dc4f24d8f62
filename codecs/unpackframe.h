// The common frame of the ARJ/LZH library's two extraction calls: the busy guard of each format,
// opening the archive, creating the output, progress and cancel, the CRC check and clean-up.
//
// The library trusts no caller: the target passes the unpackers' gate (foundation/unpacktarget.h)
// here as well, and the member is written as the built-in unpackers write theirs, under a new
// private name in the target's folder, renamed over the target only when complete and its CRC
// checked. A CRC error, a short archive, a full disk or a cancel leaves an existing file as it
// was.
#pragma once

#include <cstdint>

#include "foundation/unpackresult.h"
#include "platform/win16/wintypes.h"

namespace kvcodecs {

enum class ArchiveFormat { Arj, Lzh };

// The state of one format's extraction; ARJ and LZH each have their own, so a call of one
// format never blocks a call of the other.
struct FormatState {
    BYTE busy = 0;
    DWORD lastActivity = 0;  // tick of the last message pump of the running call; 0 = none yet
    HWND progressWindow = 0;
    WORD commandId = 0;
    std::int16_t lastPercent = 0;
    BYTE cancel = 0;
};

FormatState& StateOf(ArchiveFormat format);

// The extraction flag that marks a directory member.
inline constexpr WORD kMemberIsDirectory = 0x10;
// A running call that has not let messages run for this long is taken for dead.
inline constexpr DWORD kBusyTimeout = 30000;

// Extracts the member whose header lies at `headerOffset` to `target` (see UNARJFILE).
UnpackResult ExtractMember(ArchiveFormat format, const char* archive, const char* target,
                           WORD flags, std::uint64_t headerOffset, HWND progressWindow,
                           WORD commandId);

// The library's start-up: the foundation units it uses, then the LZH module's part.
void StartArjLzhLibrary();

// For tests: the clock of the busy guard (nullptr = GetTickCount), and a hook run at every
// message pump (to start a second call while one runs).
void SetFrameTickSource(DWORD (*ticks)());
void SetFramePumpHook(void (*hook)());

}  // namespace kvcodecs
