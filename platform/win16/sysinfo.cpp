// KERNEL system information as a 16-bit program sees it on this platform.
#include "platform/win16/sysinfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/platformini.h"
#include "platform/host/winversion.h"
#include "platform/win16/profile.h"
#include "platform/win16/userstate.h"
#include "platform/win16/codepage.h"

extern char** environ;

namespace kvwin::detail {

std::string PlatformSetting(const char* section, const char* key)
{
    return kvhost::ReadPlatformValue(section, key, "");
}

namespace {

UINT CopyOut(const std::string& text, LPSTR buffer, UINT size)
{
    if (buffer == nullptr || size <= text.size())
        return static_cast<UINT>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

struct Kernel {
    UINT errorMode = 0;
    std::vector<char> environment;
};

Kernel& TheKernel()
{
    static Kernel k;
    return k;
}

}  // namespace
}  // namespace kvwin::detail

using kvwin::detail::CopyOut;

namespace {

// The Windows directory as a Windows path, through the drive table.
std::string WindowsDirectoryPath()
{
    return kvhost::WindowsPathOf(kvhost::WindowsDirectoryHost()).value_or(std::string());
}

}  // namespace

// ---- exported functions ----

// GetWindowsDirectory: Windows answers its own folder; here the settings folder of the user.
UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    return CopyOut(WindowsDirectoryPath(), buffer, size);
}

// GetSystemDirectory: the SYSTEM folder inside the Windows directory; nothing lives there.
UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    return CopyOut(WindowsDirectoryPath() + "\\SYSTEM", buffer, size);
}

// GetModuleFileName: the program file for the program's own module (0 or its instance).
// FIXME: the names of loaded libraries come with the module functions.
int GetModuleFileName(HMODULE, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const std::string name = kvhost::WindowsPathOf(kvwin::ModuleHostPath()).value_or(std::string());
    const size_t n = kvwin::Utf8FittingLength(name, static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// GetVersion: Windows answers its version (low word, major in the low byte) and the DOS version
// (high word, major in the high byte). Here the Windows the platform plays (platform.ini).
DWORD GetVersion() { return kvhost::ReportedVersion16(); }

// GetWinFlags: Windows answers its mode, processor and coprocessor, and the NT bit. Here always
// enhanced mode on a 486 with a coprocessor, with the NT bit when the platform plays NT.
DWORD GetWinFlags() { return kvhost::ReportedWinFlags(); }

UINT SetErrorMode(UINT mode)
{
    const UINT old = kvwin::detail::TheKernel().errorMode;
    kvwin::detail::TheKernel().errorMode = mode;
    return old;
}

// GetDOSEnvironment: built once from the process's environment, as DOS hands it over at start.
LPSTR GetDOSEnvironment()
{
    auto& env = kvwin::detail::TheKernel().environment;
    if (env.empty()) {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e)
            env.insert(env.end(), *e, *e + std::strlen(*e) + 1);
        env.push_back('\0');
    }
    return env.data();
}

DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size)
{
    const char* value = name ? std::getenv(name) : nullptr;
    if (value == nullptr) {
        if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return CopyOut(value, buffer, size);
}

// ---- the platform's side ----

namespace kvwin {

namespace {
std::string& ModulePathOverride()
{
    static std::string path;
    return path;
}
void ResetModulePathOverride() { ModulePathOverride().clear(); }
const kvhost::GlobalReset kModulePathReset(kvhost::ResetStage::Platform, &ResetModulePathOverride);
}  // namespace

void SetModuleHostPathForTest(const std::string& path) { ModulePathOverride() = path; }

std::string ModuleHostPath()
{
    if (!ModulePathOverride().empty())
        return ModulePathOverride();
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("/korvane");
}

}  // namespace kvwin
