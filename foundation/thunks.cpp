#include "foundation/thunks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/runtime.h"
#include "platform/host/globalreset.h"
#include "platform/host/winversion.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/sysinfo.h"
#include "platform/win32/genthunk.h"

BYTE Win32Unavailable = 1;
FsWin32Ids FsWin32;

// ---- unit state --------------------------------------------------------------------------

namespace {

struct ThunkState {
    bool usable = false;  // Windows NT, or version 3.90 and later
    // KERNEL's thunk entry points and the readiness probe; non-zero once bound.
    bool haveCallProc = false, haveFreeLibrary = false, haveLoadLibrary = false, haveGetProc = false;
    DWORD probe = 0;
    WORD bound = 0;
    DWORD captureQuery = 0;
    std::vector<Win32Declaration> table;
    int count = 0;
    int capacity = 0;
};

ThunkState g;

bool BindEntryPoints()
{
    // The four entry points are KERNEL's; they exist where the reported version has thunks.
    g.haveCallProc = g.haveFreeLibrary = g.haveLoadLibrary = g.haveGetProc = kvhost::ThunksAvailable();
    if (!(g.haveFreeLibrary && g.haveLoadLibrary && g.haveGetProc))
        return false;
    const DWORD kernel32 = LoadLibraryEx32W("kernel32", 0, 0);
    if (kernel32 != 0) {
        g.probe = GetProcAddress32W(kernel32, "GetLastError");
        FreeLibrary32W(kernel32);
    }
    return g.haveCallProc && g.probe != 0;
}

bool GrowTable()
{
    // The table grows by 10 entries of 20 bytes, as the shared global block it stands for.
    g.table.resize(static_cast<size_t>(g.capacity + 10));
    g.capacity += 10;
    return true;
}

DWORD FindExport(DWORD dll, const char* name, size_t paramCount)
{
    DWORD proc = GetProcAddress32W(dll, name);
    const size_t len = std::strlen(name);
    if (proc == 0 && len < 122) {
        char decorated[160];
        std::snprintf(decorated, sizeof decorated, "_%s@%d", name, static_cast<int>(4 * paramCount));
        proc = GetProcAddress32W(dll, decorated);
    }
    if (proc == 0 && len < 126) {
        std::string ansi = std::string(name) + "A";
        proc = GetProcAddress32W(dll, ansi.c_str());
    }
    return proc;
}

}  // namespace

// ---- public functions --------------------------------------------------------------------

void InitCall32()
{
    g = ThunkState{};
    const WORD version = LOWORD(GetVersion());  // major in the low byte
    g.usable = (GetWinFlags() & WF_WINNT) != 0 ||
               LOBYTE(version) * 256 + HIBYTE(version) >= 3 * 256 + 90;
    if (g.usable)
        AddExitProc(&FreeWin32Functions);
}

LONG DeclareWin32Function(const char* functionName, const char* dllName, const char* signature)
{
    const BYTE remembered = Win32Unavailable;
    Win32Unavailable = 1;
    const size_t sigLen = signature != nullptr ? std::strlen(signature) : 0;
    const LONG failure = -static_cast<LONG>(sigLen + 1);
    if (!g.usable || functionName == nullptr || dllName == nullptr)
        return failure;
    if (g.bound == 0) {
        if (!BindEntryPoints())
            return failure;
        g.bound = 1;
    }
    if (g.count == g.capacity && !GrowTable())
        return failure;
    if (sigLen > 32)
        return failure;
    Win32Declaration d{};
    for (size_t i = 0; i < sigLen; ++i) {
        d.PointerMask <<= 1;
        d.WindowMask <<= 1;
        if (signature[i] == 'p')
            d.PointerMask |= 1;
        else if (signature[i] == 'w')
            d.WindowMask |= 1;
        else if (signature[i] != 'i')
            return failure;
    }
    d.ParamCount = static_cast<DWORD>(sigLen);
    d.DllHandle = LoadLibraryEx32W(dllName, 0, 0);
    if (d.DllHandle == 0)
        return failure;
    d.ProcAddress = FindExport(d.DllHandle, functionName, sigLen);
    if (d.ProcAddress == 0) {
        FreeLibrary32W(d.DllHandle);
        return failure;
    }
    g.table[static_cast<size_t>(g.count)] = d;
    Win32Unavailable = remembered;
    return g.count++;
}

DWORD CallWin32Function(std::initializer_list<std::uintptr_t> args, LONG id)
{
    if (id < 0 || id >= g.count) {
        // A function whose declaration failed: the user decides whether the program goes on
        // (the call then gives 0) or ends at once.
        if (MessageBox(0, "Error calling 32 bit function, continue?", "Call32",
                       MB_ICONQUESTION | MB_YESNO) == IDNO) {
            RunExitProcs();
            std::exit(1);
        }
        return 0;
    }
    const Win32Declaration& d = g.table[static_cast<size_t>(id)];
    std::uintptr_t a[32] = {};
    size_t n = 0;
    for (std::uintptr_t v : args)
        if (n < 32)
            a[n++] = v;
    for (DWORD i = 0; i < d.ParamCount && i < n; ++i)
        if (d.WindowMask & (1u << (d.ParamCount - 1 - i)))
            Call32ConvertHwnd(a[i]);
    return CallProc32W(a, static_cast<DWORD>(n), d.ProcAddress, d.PointerMask);
}

std::uintptr_t GetVdmPointer32(const void* pointer, WORD mode)
{
    // KERNEL's GetVDMPointer32W, looked up at every call.
    return mode != 0 && kvhost::ThunksAvailable() ? GetVDMPointer32W(pointer, mode) : 0;
}

void Call32ConvertHwnd(std::uintptr_t& argument)
{
    // A value with high bits is a 32-bit handle already, and 0 stays 0. Windows of this program
    // have one handle for 16-bit and 32-bit code here (one window table), so the 32-bit
    // capture query would give the value itself: nothing changes.
    (void)argument;
}

void FreeWin32Functions()
{
    for (int i = g.count - 1; i >= 0; --i)
        FreeLibrary32W(g.table[static_cast<size_t>(i)].DllHandle);
    g.table.clear();
    g.count = 0;
    g.capacity = 0;
}

namespace {
const kvhost::GlobalReset kThunksResetRegistered(
    kvhost::ResetStage::Foundation, [] {
        FreeWin32Functions();
        FsWin32 = FsWin32Ids{};
        Win32Unavailable = 1;
    });
}  // namespace
