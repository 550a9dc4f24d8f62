// KERNEL system information: directories, the module name, the version, the error mode and the
// environment, as a 16-bit program sees them.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

// GetWinFlags bits.
constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_CPU486 = 0x0008;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
constexpr DWORD WF_80x87 = 0x0400;
constexpr DWORD WF_WINNT = 0x4000;

// SetErrorMode flags.
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// ---- exported functions ----

// GetWindowsDirectory / GetSystemDirectory: the Windows directory ($XDG_CONFIG_HOME/korvane) as a
// Windows path, and its SYSTEM folder. Return the length, or the size needed when it does not fit.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);

// GetModuleFileName: the program file (or a loaded library, when the module handle is one) as a
// Windows path; the length copied.
int GetModuleFileName(HMODULE module, LPSTR buffer, int size);

// GetVersion: low word the Windows version (major in the low byte), high word the DOS version
// (major in the high byte), as 16-bit Windows reports them: 3.10 on Windows 3.1, 3.95 on
// Windows 95 and on NT 4.0 (platform/host/winversion.h has the table).
DWORD GetVersion();
// GetWinFlags: enhanced mode on a 486 with a coprocessor; WF_WINNT on NT.
DWORD GetWinFlags();

// SetErrorMode: kept and returned; Linux shows no critical-error boxes anyway.
UINT SetErrorMode(UINT mode);

// GetDOSEnvironment: the environment block, "NAME=value" strings each ended by a zero byte, an
// empty string at the end. Valid for the rest of the run.
LPSTR GetDOSEnvironment();
// GetEnvironmentVariable (32-bit): the value's length, or the size needed; 0 when not set.
DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size);

namespace kvwin {

// The program file as a host path (the folder beside it is the program folder).
std::string ModuleHostPath();

// Tests: the program file that ModuleHostPath answers (empty: the real one again). The program
// folder holds files a test writes (the self-extractor head); a folder of the test's own keeps
// two test programs run side by side from sharing them.
void SetModuleHostPathForTest(const std::string& path);

}  // namespace kvwin
