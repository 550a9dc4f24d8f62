// SHELL's registration database: a tree of keys under a few roots, each key with a default
// value and (for the 32-bit side, advapi32) named values, all text.
//
// Here the database is one file in the Windows directory, REGISTRY.INI: each key that exists is
// one section named by its root and path ("[HKEY_CLASSES_ROOT\txtfile\shell\open\command]"), a
// key without values is a section without lines, a value is "name=value" with "@" for the default
// value. Values are written in double quotes so that blanks and quotes at their ends survive.
// Names of keys and values compare without case. The file is replaced atomically at each change
// and is private to the user (mode 0600); each change reads, changes and replaces it under a
// lock beside it (".REGISTRY.INI.lock"), so that two programs writing at once lose nothing. A key whose section is missing but one of whose
// subkeys has a section exists too (a file written by hand may leave parents out).
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

using HKEY = DWORD;

// The roots. 16-bit Windows knows only the classes root and calls it 1; both 1 and the 32-bit
// value name it here, so the program's 16-bit and 32-bit calls meet in one tree.
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY kClassesRoot16 = 1;

// Value types: text only.
constexpr DWORD REG_SZ = 1;

// Results. The 16-bit functions answer as they do on Windows NT, which runs them on its 32-bit
// registry and passes its error numbers through; ERROR_BADKEY (a missing key or a handle that is
// not open) has the same number as the 32-bit "file not found".
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_BADKEY = 2;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;

// The database file's name in the Windows directory.
constexpr const char* kRegistryFile = "REGISTRY.INI";

// ---- exported functions (SHELL) ----

// RegOpenKey: opens a key below an open key or root (an empty or null subkey opens the key itself
// again); ERROR_BADKEY when it does not exist.
LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result);

// RegCreateKey: opens a key, creating it and any missing key on its path.
LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY* result);

// RegQueryValue: the default value of a key or of its subkey into value; size in: the room,
// out: the bytes written with the terminator.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);

// RegSetValue: sets the default value (REG_SZ only) of a key or of its subkey, creating it.
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);

// RegEnumKey: the name of the index-th subkey (0 first); ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size);

// RegDeleteKey: deletes a key with its values; a key that still has subkeys is refused.
LONG RegDeleteKey(HKEY key, LPCSTR subKey);

// RegCloseKey: closes an open key; roots need no closing.
LONG RegCloseKey(HKEY key);

// ---- the database, as both the 16-bit and the 32-bit functions use it ----

namespace kvreg {

enum class Status {
    Ok,
    NoKey,          // the key does not exist
    BadHandle,      // the handle is not open and no root
    KeyDeleted,     // the handle is open but its key was deleted since
    NoValue,        // the key has no such value
    HasSubkeys,     // a key to delete still has subkeys
    NoMoreItems,    // enumeration past the end
    BadName,        // a name the file cannot hold (an empty path component, a line break ...)
    CantWrite,      // the file could not be replaced
    TooManyHandles  // the handle table is full
};

// Opens (or with create makes) key\subKey and gives a new handle.
[[nodiscard]] Status OpenKey(HKEY key, const std::string& subKey, bool create, HKEY& result);
[[nodiscard]] Status CloseKey(HKEY key);
// Ok when the handle is a root or an open key that still exists.
[[nodiscard]] Status CheckKey(HKEY key);
// A value of key\subKey; an empty value name is the default value.
[[nodiscard]] Status QueryValue(HKEY key, const std::string& subKey, const std::string& valueName,
                                std::string& data);
// Sets a value of key\subKey, creating the key when create is set (else it must exist).
[[nodiscard]] Status SetValue(HKEY key, const std::string& subKey, const std::string& valueName,
                              const std::string& data, bool create);
// The index-th subkey of key, in the order of their names without case.
[[nodiscard]] Status EnumKey(HKEY key, DWORD index, std::string& name);
// Deletes key\subKey when it has no subkeys (as Windows NT does).
[[nodiscard]] Status DeleteKey(HKEY key, const std::string& subKey);

// Deletes a value of key\subKey (RegDeleteValue); NoValue when it is not there.
[[nodiscard]] Status DeleteValue(HKEY key, const std::string& subKey, const std::string& valueName);
// Host path of the database file.
std::string DatabasePath();
// Closes every open handle (tests begin each case with a fresh table).
void CloseAllKeys();
// Forgets the database as last read. The copy is checked against the file's stamp before use,
// so only tests that fake a stamp (or must start from nothing) need this.
void ResetRegistryCache();

}  // namespace kvreg
