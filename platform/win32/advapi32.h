// advapi32: the registry functions the program reaches through the generic thunks. They work on
// the same database as SHELL's 16-bit functions (platform/win16/registry.h) and answer with the
// 32-bit error numbers: ERROR_INVALID_HANDLE for a handle that is not open, ERROR_FILE_NOT_FOUND
// for a missing key or value, ERROR_KEY_DELETED for an open key deleted since.
#pragma once

#include <vector>

#include "platform/win16/registry.h"
#include "platform/win16/wintypes.h"
#include "platform/win32/genthunk.h"
#include "platform/win32/winbase.h"

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The 32-bit functions keep their Windows names in this namespace, apart from SHELL's 16-bit
// functions of the same names.
namespace advapi32 {

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     DWORD access, void* security, HKEY* result, DWORD* disposition);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                   LPSTR keyClass, DWORD* classSize, FILETIME* lastWrite);
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD size);
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
LONG RegCloseKey(HKEY key);

}  // namespace advapi32

// One export of the stand-in DLL "advapi32", as the generic thunks list it.
struct Export32Entry {
    const char* name;
    Export32Proc proc;
    DWORD paramCount;
};

// The exports of "advapi32"; the thunk unit adds them to its DLL table on first use.
const std::vector<Export32Entry>& Advapi32Exports();
