// KERNEL profile (INI file) functions.
#pragma once

#include <memory>

#include "platform/win16/wintypes.h"

namespace kvhost {
class SettingsFileLock;
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int size, LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// Replaces the keys of a section by a list of "key=value" texts, each ended by a zero, the list by
// a second zero; the file is replaced in one step.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR keyValues, LPCSTR fileName);

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

namespace kvprofile {

// Forgets every file the reading calls keep parsed. The cache checks each file's stamp before
// use, so only tests that fake a stamp (or must start from nothing) need this.
void ResetProfileCache();

// Marks a profile file as private: every later write leaves it readable by its owner alone
// (mode 0600), also when it existed with a wider mode. For files that hold secrets, such as
// stored passwords. Unmarked files keep the mode they have (a new one is 0600 anyway).
void MarkPrivate(LPCSTR fileName);

// Holds the writers' lock of a profile file across several reads and writes of this thread, so
// that a change that reads a value and writes from it (the next free number of a list) is whole
// against other programs writing the same file. The writes inside take the lock again without
// waiting.
class WriteLock {
public:
    explicit WriteLock(LPCSTR fileName);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    // False when the file has no place or the lock could not be taken; write nothing then.
    [[nodiscard]] bool Held() const;

private:
    std::unique_ptr<kvhost::SettingsFileLock> lock_;
};

}  // namespace kvprofile
