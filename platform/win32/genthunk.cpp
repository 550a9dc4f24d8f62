/*
 * Lets a 16-bit program load a 32-bit DLL by name, look up an export and call it, with plain
 * integers standing for modules and procedures. A load turns the name into a key, finds or appends
 * an entry in one process-wide table and returns a number built from its index. The export lookup
 * packs that index and the export's index into an address, which the call step unpacks to reach a
 * typed adapter or a loaded library's function. Table entries are appended or changed in place and
 * not removed, because every number handed out depends on its position.
 */
#include "platform/win32/genthunk.h"

#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "platform/host/hosterror.h"
#include "platform/host/winversion.h"
#include "platform/win32/advapi32.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winprocess.h"
#include "platform/win16/module.h"

namespace {

// ---- adapters from typed functions to the uniform calling form ----

template <typename T>
T ArgAs(std::uintptr_t v)
{
    // The branch is chosen at compile time because reinterpret_cast serves the pointer types and
    // static_cast the integers, which are narrowed from pointer width to T.
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(v);
    else
        return static_cast<T>(v);
}

// The index sequence pairs the n-th parameter type with a[n], so the array must hold at least as
// many values as f has parameters; nothing here can check that.
template <typename R, typename... A, size_t... I>
DWORD Invoke(R (*f)(A...), const std::uintptr_t* a, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>) {
        f(ArgAs<A>(a[I])...);
        // A function without a result still has to give the uniform form a DWORD.
        return 0;
    } else {
        return static_cast<DWORD>(f(ArgAs<A>(a[I])...));
    }
}

template <typename R, typename... A>
constexpr DWORD ArityOf(R (*)(A...)) { return sizeof...(A); }

// With the function as a template argument, each export gets its own plain function of type
// Export32Proc, and the table needs no captured state.
template <auto F>
DWORD Thunk(const std::uintptr_t* a) { return Invoke(F, a, std::make_index_sequence<ArityOf(F)>{}); }

// ---- the stand-in DLLs ----

struct Export {
    std::string name;
    Export32Proc proc;
    DWORD paramCount;
    // When this is set, proc is null, so a caller has to test native first.
    FARPROC native = nullptr;  // an export of a loaded library, called with paramCount arguments
};

struct Dll {
    std::string name;  // lower case, without ".dll"
    std::vector<Export> exports;
    // At 0 the entry stays in the table but DllOf refuses its handle.
    int loads = 0;
    HINSTANCE library = 0;  // a library of the program folder, loaded by LoadLibrary
};

constexpr DWORD kModuleBase = 0x10000000u;
constexpr DWORD kProcBase = 0x20000000u;
// An export index has to stay below 0x10000, or the address would fall in the next DLL's range.
constexpr DWORD kProcStride = 0x10000u;  // proc address = base + dll index * stride + export index

// Function and published name are given separately because they can differ: GetVersion32 is found
// as "GetVersion".
#define KV_EXPORT(fn, name) {name, &Thunk<&fn>, ArityOf(&fn)}

std::vector<Dll>& Dlls()
{
    static std::vector<Dll> dlls = {
        {"kernel32",
         {KV_EXPORT(FindFirstFileA, "FindFirstFileA"), KV_EXPORT(FindNextFileA, "FindNextFileA"),
          KV_EXPORT(FindClose, "FindClose"), KV_EXPORT(FileTimeToSystemTime, "FileTimeToSystemTime"),
          KV_EXPORT(FileTimeToLocalFileTime, "FileTimeToLocalFileTime"),
          KV_EXPORT(SystemTimeToFileTime, "SystemTimeToFileTime"),
          KV_EXPORT(FileTimeToDosDateTime, "FileTimeToDosDateTime"),
          KV_EXPORT(DosDateTimeToFileTime, "DosDateTimeToFileTime"),
          KV_EXPORT(LocalFileTimeToFileTime, "LocalFileTimeToFileTime"),
          KV_EXPORT(GetCurrentDirectoryA, "GetCurrentDirectoryA"),
          KV_EXPORT(SetCurrentDirectoryA, "SetCurrentDirectoryA"), KV_EXPORT(CreateFileA, "CreateFileA"),
          KV_EXPORT(MoveFileA, "MoveFileA"), KV_EXPORT(GetLastError, "GetLastError"),
          KV_EXPORT(SetLastError, "SetLastError"), KV_EXPORT(CreateDirectoryA, "CreateDirectoryA"),
          KV_EXPORT(RemoveDirectoryA, "RemoveDirectoryA"), KV_EXPORT(SetFileAttributesA, "SetFileAttributesA"),
          KV_EXPORT(GetFileAttributesA, "GetFileAttributesA"), KV_EXPORT(DeleteFileA, "DeleteFileA"),
          KV_EXPORT(SetFilePointer, "SetFilePointer"), KV_EXPORT(SetFileTime, "SetFileTime"),
          KV_EXPORT(GetFileTime, "GetFileTime"), KV_EXPORT(CloseHandle, "CloseHandle"),
          KV_EXPORT(SetEndOfFile, "SetEndOfFile"), KV_EXPORT(ReadFile, "ReadFile"),
          KV_EXPORT(WriteFile, "WriteFile"), KV_EXPORT(FlushFileBuffers, "FlushFileBuffers"),
          KV_EXPORT(WaitForSingleObject, "WaitForSingleObject"),
          KV_EXPORT(CreateProcessA, "CreateProcessA"), KV_EXPORT(GetVersion32, "GetVersion"),
          KV_EXPORT(GetExitCodeProcess, "GetExitCodeProcess"),
          KV_EXPORT(DuplicateHandle, "DuplicateHandle"),
          KV_EXPORT(GetCurrentProcess, "GetCurrentProcess"),
          KV_EXPORT(GetDiskFreeSpaceA, "GetDiskFreeSpaceA"),
          KV_EXPORT(GetTimeZoneInformation, "GetTimeZoneInformation"),
          KV_EXPORT(SetVolumeLabelA, "SetVolumeLabelA"), KV_EXPORT(GetDriveTypeA, "GetDriveTypeA"),
          KV_EXPORT(GetVolumeInformationA, "GetVolumeInformationA"),
          KV_EXPORT(GetTempFileNameA, "GetTempFileNameA")},
         0},
        {"shell32",
         {KV_EXPORT(SHFileOperationA, "SHFileOperationA"), KV_EXPORT(ShellExecuteA, "ShellExecuteA"),
          KV_EXPORT(SHGetSpecialFolderLocation, "SHGetSpecialFolderLocation"),
          KV_EXPORT(SHGetPathFromIDListA, "SHGetPathFromIDListA")},
         0},
        {"comdlg32",
         {KV_EXPORT(GetOpenFileNameA, "GetOpenFileNameA"), KV_EXPORT(GetSaveFileNameA, "GetSaveFileNameA")},
         0},
        {"mpr",
         {KV_EXPORT(WNetConnectionDialog, "WNetConnectionDialog"),
          KV_EXPORT(WNetDisconnectDialog, "WNetDisconnectDialog")},
         0},
    };
    // advapi32 lists its own exports; taken here, on first use, so no order of static
    // initialisation across the library matters.
    static const bool withAdvapi32 = [] {
        // Appended after the four entries above, so its index is 4 and its module handle
        // 0x10000004.
        Dll d{"advapi32", {}, 0};
        for (const Export32Entry& e : Advapi32Exports())
            d.exports.push_back(Export{e.name, e.proc, e.paramCount});
        dlls.push_back(std::move(d));
        return true;
    }();
    (void)withAdvapi32;
    return dlls;
}

#undef KV_EXPORT

std::string DllKey(std::string name)
{
    // Either kind of separator ends the folder part, so "C:\WINDOWS\KERNEL32.DLL" gives the key
    // "kernel32".
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The length test keeps a bare ".dll" from becoming an empty key.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        name.resize(name.size() - 4);
    return name;
}

Dll* DllOf(DWORD module)
{
    if (module < kModuleBase || module - kModuleBase >= Dlls().size())
        return nullptr;
    Dll& d = Dlls()[module - kModuleBase];
    return d.loads > 0 ? &d : nullptr;
}

const Export* ExportOf(DWORD proc)
{
    if (proc < kProcBase)
        return nullptr;
    // For example 0x20010001 gives DLL 1 and export 1, which is ShellExecuteA in shell32.
    const DWORD dll = (proc - kProcBase) / kProcStride;
    const DWORD index = (proc - kProcBase) % kProcStride;
    if (dll >= Dlls().size() || index >= Dlls()[dll].exports.size())
        return nullptr;
    return &Dlls()[dll].exports[index];
}

// A 32-bit library that has no stand-in: the program's own library of that name, loaded by the
// module loader from the program folder (or the system folder) on the first load.
DWORD LoadProgramLibrary(const std::string& key, LPCSTR name)
{
    const HINSTANCE library = LoadLibrary(name);
    // LoadLibrary reports failure as a value below 32, not only as 0.
    if (library < 32) {
        SetLastError(kvhost::kErrFileNotFound);
        return 0;
    }
    // The entry starts with one load because this call is that load; later loads find the key in
    // the table and only raise the count. Appending can move the entries, so no Dll pointer or
    // reference may be kept across it.
    Dlls().push_back(Dll{key, {}, 1, library});
    return kModuleBase + static_cast<DWORD>(Dlls().size() - 1);
}

// A standard-call export is named "Name@n", n the bytes of its arguments (4 each); the library's
// C export is "Name". Nothing when the name has no such decoration.
bool SplitDecoratedName(const std::string& decorated, std::string& name, DWORD& paramCount)
{
    // The last '@' counts, so an earlier one stays part of the name.
    const size_t at = decorated.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 >= decorated.size())
        return false;
    DWORD bytes = 0;
    for (size_t i = at + 1; i < decorated.size(); ++i) {
        const char c = decorated[i];
        // Testing bytes before the multiplication bounds it at 10009, so a long run of digits
        // cannot overflow.
        if (c < '0' || c > '9' || bytes > 1000)
            return false;
        bytes = bytes * 10 + static_cast<DWORD>(c - '0');
    }
    // "Name@12" gives 3 arguments, while "Name@10" is refused.
    if (bytes % 4 != 0)
        return false;
    name = decorated.substr(0, at);
    paramCount = bytes / 4;
    return true;
}

// Calls a library's export with its arguments as pointer-wide values; on this platform's calling
// convention integers and pointers travel alike, so the export's own types receive them.
DWORD CallNative(FARPROC proc, DWORD count, const std::uintptr_t* a)
{
    using U = std::uintptr_t;
    switch (count) {
    case 0: return reinterpret_cast<DWORD (*)()>(proc)();
    case 1: return reinterpret_cast<DWORD (*)(U)>(proc)(a[0]);
    case 2: return reinterpret_cast<DWORD (*)(U, U)>(proc)(a[0], a[1]);
    case 3: return reinterpret_cast<DWORD (*)(U, U, U)>(proc)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<DWORD (*)(U, U, U, U)>(proc)(a[0], a[1], a[2], a[3]);
    case 5: return reinterpret_cast<DWORD (*)(U, U, U, U, U)>(proc)(a[0], a[1], a[2], a[3], a[4]);
    case 6: return reinterpret_cast<DWORD (*)(U, U, U, U, U, U)>(proc)(a[0], a[1], a[2], a[3], a[4], a[5]);
    default: return 0;
    }
}

// Must match the highest case in CallNative: with a larger limit alone, such an export would be
// found but its call would return 0 without running.
constexpr DWORD kMaxNativeArguments = 6;

DWORD NativeExport(Dll& d, DWORD module, const std::string& decorated)
{
    std::string name;
    DWORD count = 0;
    if (!SplitDecoratedName(decorated, name, count) || count > kMaxNativeArguments)
        return 0;
    const FARPROC proc = GetProcAddress(d.library, name.c_str());
    if (proc == nullptr)
        return 0;
    // Stored under the decorated name, so the next lookup of the same name finds it in the table
    // and returns the same address.
    d.exports.push_back(Export{decorated, nullptr, count, proc});
    return kProcBase + (module - kModuleBase) * kProcStride + static_cast<DWORD>(d.exports.size() - 1);
}

}  // namespace

DWORD LoadLibraryEx32W(LPCSTR name, DWORD, DWORD)
{
    // The version is tested only here; a module that was never loaded has a count of 0, so DllOf
    // then refuses it in the other entry points.
    if (name == nullptr || !kvhost::ThunksAvailable())
        return 0;
    const std::string key = DllKey(name);
    for (size_t i = 0; i < Dlls().size(); ++i) {
        if (Dlls()[i].name == key) {
            ++Dlls()[i].loads;
            return kModuleBase + static_cast<DWORD>(i);
        }
    }
    return LoadProgramLibrary(key, name);
}

BOOL FreeLibrary32W(DWORD module)
{
    Dll* d = DllOf(module);
    if (d == nullptr)
        return FALSE;
    // Only the count drops. The entry keeps its index, so a later load returns the same handle.
    --d->loads;
    return TRUE;
}

DWORD GetProcAddress32W(DWORD module, LPCSTR name)
{
    Dll* d = DllOf(module);
    if (d == nullptr || name == nullptr)
        return 0;
    for (size_t i = 0; i < d->exports.size(); ++i)
        if (d->exports[i].name == name)
            return kProcBase + static_cast<DWORD>(module - kModuleBase) * kProcStride + static_cast<DWORD>(i);
    return d->library != 0 ? NativeExport(*d, module, name) : 0;
}

DWORD CallProc32W(const std::uintptr_t* args, DWORD count, DWORD procAddress, DWORD)
{
    const Export* e = ExportOf(procAddress);
    // The adapters read a fixed number of values and cannot see the array's length, so a wrong
    // count must be stopped here. Null args are accepted only for an export without parameters.
    if (e == nullptr || e->paramCount != count || (count > 0 && args == nullptr)) {
        SetLastError(kvhost::kErrInvalidParameter);
        return 0;
    }
    // The last error is not reset on this path, so a program can call GetLastError through here
    // and still see the error of its previous call.
    return e->native ? CallNative(e->native, count, args) : e->proc(args);
}

std::uintptr_t GetVDMPointer32W(const void* pointer, UINT)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

void RegisterExport32(const char* dll, const char* name, Export32Proc proc, DWORD paramCount)
{
    const std::string key = DllKey(dll);
    for (Dll& d : Dlls()) {
        if (d.name != key)
            continue;
        for (Export& e : d.exports)
            if (e.name == name) {
                // Replacing in place keeps the export's index, so addresses already handed out
                // reach the new function, and their callers must pass the new count.
                e.proc = proc;
                e.paramCount = paramCount;
                return;
            }
        d.exports.push_back(Export{name, proc, paramCount});
        return;
    }
    // A new DLL starts with no loads, so it must still go through LoadLibraryEx32W before its
    // exports can be looked up.
    Dlls().push_back(Dll{key, {Export{name, proc, paramCount}}, 0});
}
