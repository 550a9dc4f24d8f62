// advapi32: the 32-bit registry functions over the one registration database.
#include "platform/win32/advapi32.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using kvreg::Status;

// ---- file-local helpers ----

std::string Text(LPCSTR s) { return s != nullptr ? std::string(s) : std::string(); }

// The 32-bit functions' answer for a status.
LONG Result32(Status st)
{
    switch (st) {
    case Status::Ok: return ERROR_SUCCESS;
    case Status::NoKey:
    case Status::NoValue: return ERROR_FILE_NOT_FOUND;
    case Status::BadHandle: return ERROR_INVALID_HANDLE;
    case Status::KeyDeleted: return ERROR_KEY_DELETED;
    case Status::HasSubkeys: return ERROR_ACCESS_DENIED;
    case Status::NoMoreItems: return ERROR_NO_MORE_ITEMS;
    case Status::BadName: return ERROR_INVALID_PARAMETER;
    case Status::CantWrite: return ERROR_CANTWRITE;
    case Status::TooManyHandles: return ERROR_OUTOFMEMORY;
    }
    return ERROR_INVALID_HANDLE;
}

// ---- the thunks' calling form: arguments as pointer-wide values ----

template <typename T>
T Arg(const std::uintptr_t* a, int i)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(a[i]);
    else
        return static_cast<T>(a[i]);
}

DWORD ThunkOpenKeyEx(const std::uintptr_t* a)
{
    return static_cast<DWORD>(advapi32::RegOpenKeyExA(Arg<HKEY>(a, 0), Arg<LPCSTR>(a, 1), Arg<DWORD>(a, 2),
                                                      Arg<DWORD>(a, 3), Arg<HKEY*>(a, 4)));
}

DWORD ThunkCreateKeyEx(const std::uintptr_t* a)
{
    return static_cast<DWORD>(advapi32::RegCreateKeyExA(
        Arg<HKEY>(a, 0), Arg<LPCSTR>(a, 1), Arg<DWORD>(a, 2), Arg<LPSTR>(a, 3), Arg<DWORD>(a, 4),
        Arg<DWORD>(a, 5), Arg<void*>(a, 6), Arg<HKEY*>(a, 7), Arg<DWORD*>(a, 8)));
}

DWORD ThunkQueryValueEx(const std::uintptr_t* a)
{
    return static_cast<DWORD>(advapi32::RegQueryValueExA(Arg<HKEY>(a, 0), Arg<LPCSTR>(a, 1), Arg<DWORD*>(a, 2),
                                                         Arg<DWORD*>(a, 3), Arg<BYTE*>(a, 4),
                                                         Arg<DWORD*>(a, 5)));
}

DWORD ThunkSetValueEx(const std::uintptr_t* a)
{
    return static_cast<DWORD>(advapi32::RegSetValueExA(Arg<HKEY>(a, 0), Arg<LPCSTR>(a, 1), Arg<DWORD>(a, 2),
                                                       Arg<DWORD>(a, 3), Arg<const BYTE*>(a, 4),
                                                       Arg<DWORD>(a, 5)));
}

DWORD ThunkEnumKeyEx(const std::uintptr_t* a)
{
    return static_cast<DWORD>(advapi32::RegEnumKeyExA(
        Arg<HKEY>(a, 0), Arg<DWORD>(a, 1), Arg<LPSTR>(a, 2), Arg<DWORD*>(a, 3), Arg<DWORD*>(a, 4),
        Arg<LPSTR>(a, 5), Arg<DWORD*>(a, 6), Arg<FILETIME*>(a, 7)));
}

DWORD ThunkEnumKey(const std::uintptr_t* a)
{
    return static_cast<DWORD>(
        advapi32::RegEnumKeyA(Arg<HKEY>(a, 0), Arg<DWORD>(a, 1), Arg<LPSTR>(a, 2), Arg<DWORD>(a, 3)));
}

DWORD ThunkDeleteKey(const std::uintptr_t* a)
{
    return static_cast<DWORD>(advapi32::RegDeleteKeyA(Arg<HKEY>(a, 0), Arg<LPCSTR>(a, 1)));
}

DWORD ThunkCloseKey(const std::uintptr_t* a)
{
    return static_cast<DWORD>(advapi32::RegCloseKey(Arg<HKEY>(a, 0)));
}

}  // namespace

namespace advapi32 {

// RegOpenKeyExA: Windows opens key\subKey with the access asked and gives a new handle, also
// for an empty subkey; the handle out is 0 on failure. Here every key may be read and written,
// so the access and the options are not looked at.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, DWORD /*access*/, HKEY* result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    return Result32(kvreg::OpenKey(key, Text(subKey), false, *result));
}

// RegCreateKeyExA: Windows opens key\subKey, creating it and the keys on its path, and tells
// whether it was new. Here class, options, access and security are not kept.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD /*options*/,
                     DWORD /*access*/, void* /*security*/, HKEY* result, DWORD* disposition)
{
    if (result == nullptr || subKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    HKEY existing = 0;
    const bool existed = kvreg::OpenKey(key, subKey, false, existing) == Status::Ok;
    if (existed) {
        *result = existing;
    } else {
        const Status st = kvreg::OpenKey(key, subKey, true, *result);
        if (st != Status::Ok)
            return Result32(st);
    }
    if (disposition != nullptr)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

// RegQueryValueExA: Windows copies a value of an open key (a null or empty name is the default
// value) and its type; without a data buffer it gives only the size. A value larger than the
// room gives ERROR_MORE_DATA with the size needed; a missing value ERROR_FILE_NOT_FOUND, the
// default value included when it was never set. Here every value is REG_SZ; the buffer is left
// as it was unless the whole value fits. The reserved pointer must be null, as on Windows NT.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size)
{
    if (reserved != nullptr || (data != nullptr && size == nullptr))
        return ERROR_INVALID_PARAMETER;
    std::string value;
    const Status st = kvreg::QueryValue(key, std::string(), Text(valueName), value);
    if (st != Status::Ok)
        return Result32(st);
    if (type != nullptr)
        *type = REG_SZ;
    const DWORD needed = static_cast<DWORD>(value.size() + 1);
    if (size == nullptr)
        return ERROR_SUCCESS;
    const DWORD room = *size;
    *size = needed;
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (needed > room)
        return ERROR_MORE_DATA;
    std::memcpy(data, value.c_str(), needed);
    return ERROR_SUCCESS;
}

// RegSetValueExA: Windows sets a value of an open key (a null or empty name is the default
// value) to size bytes of the given type. Here only REG_SZ is kept: the text up to its first
// zero within size; a text with a line break is refused (ERROR_INVALID_PARAMETER) since the
// database file keeps one value on a line, as is a value name the file cannot hold.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size)
{
    if (type != REG_SZ || (data == nullptr && size != 0))
        return ERROR_INVALID_PARAMETER;
    const char* text = reinterpret_cast<const char*>(data);
    const std::string value = text != nullptr ? std::string(text, strnlen(text, size)) : std::string();
    return Result32(kvreg::SetValue(key, std::string(), Text(valueName), value, false));
}

// RegEnumKeyExA: Windows gives the index-th subkey's name (nameSize in: the room with the
// terminator, out: the length without it), its class and last write time; ERROR_NO_MORE_ITEMS
// past the last, ERROR_MORE_DATA when the name does not fit. Here keys have no class (empty)
// and no write time (0).
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* /*reserved*/,
                   LPSTR keyClass, DWORD* classSize, FILETIME* lastWrite)
{
    if (name == nullptr || nameSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::string found;
    const Status st = kvreg::EnumKey(key, index, found);
    if (st != Status::Ok)
        return Result32(st);
    if (found.size() + 1 > *nameSize)
        return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), found.size() + 1);
    *nameSize = static_cast<DWORD>(found.size());
    if (keyClass != nullptr && classSize != nullptr && *classSize > 0)
        keyClass[0] = '\0';
    if (classSize != nullptr)
        *classSize = 0;
    if (lastWrite != nullptr)
        *lastWrite = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

// RegEnumKeyA: RegEnumKeyExA without class and time; size is the room with the terminator.
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD size)
{
    DWORD room = size;
    return RegEnumKeyExA(key, index, name, &room, nullptr, nullptr, nullptr, nullptr);
}

// RegDeleteKeyA: Windows NT deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has);
// an empty subkey names the open key itself. Here the same.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    if (subKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    return Result32(kvreg::DeleteKey(key, subKey));
}

// RegCloseKey: Windows closes an open key; a root needs no closing. A handle that is not open
// gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key)
{
    return Result32(kvreg::CloseKey(key));
}

}  // namespace advapi32

const std::vector<Export32Entry>& Advapi32Exports()
{
    static const std::vector<Export32Entry> exports = {
        {"RegOpenKeyExA", &ThunkOpenKeyEx, 5},     {"RegCreateKeyExA", &ThunkCreateKeyEx, 9},
        {"RegQueryValueExA", &ThunkQueryValueEx, 6}, {"RegSetValueExA", &ThunkSetValueEx, 6},
        {"RegEnumKeyExA", &ThunkEnumKeyEx, 8},     {"RegEnumKeyA", &ThunkEnumKey, 4},
        {"RegDeleteKeyA", &ThunkDeleteKey, 2},     {"RegCloseKey", &ThunkCloseKey, 1},
    };
    return exports;
}
