// DOS attributes of host files.
//
// Directory 0x10 from the file type. Read-only 0x01 = no owner write permission (setting it
// clears every write bit, clearing it gives the owner write permission). Hidden 0x02 = a name
// that begins with "." or a stored hidden flag. System 0x04, archive 0x20 and a stored hidden
// flag live in the extended attribute user.DOSATTRIB where the file system has extended
// attributes; without a stored value files have archive set. A symbolic link carries the reparse
// attribute 0x400 (and 0x10 when it points to a directory).
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/wintypes.h"

namespace kvhost {

constexpr DWORD kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04, kAttrVolume = 0x08,
                kAttrDirectory = 0x10, kAttrArchive = 0x20, kAttrNormal = 0x80,
                kAttrReparse = 0x400, kAttrCompressed = 0x800, kAttrEncrypted = 0x4000;

// Whether a name alone makes its entry hidden: it begins with "." (and is not "." or "..").
bool HiddenByName(std::string_view name);

// The 32-bit attributes of a host path whose lstat is given; name is its last component.
// FILE_ATTRIBUTE_NORMAL (0x80) stands alone when no other bit is set, as Windows reports it.
DWORD AttributesOf(const std::string& hostPath, const struct stat& lst, std::string_view name);

// What a folder listing learns about extended attributes while it reads its entries: a file
// system without them answers so for the first entry, and the entries after it on the same
// device are not asked again.
struct XattrProbe {
    bool none = false;
    dev_t noneDevice = 0;
};

// The 32-bit attributes of the entry `name` of an open folder, read relative to the folder (no
// full path is looked up again): lst is the entry's lstat; target receives what it points to (a
// link that leads nowhere, or any other entry, gets lst itself). hostDir is the folder's path, used
// only where the system has no call relative to a folder for extended attributes.
DWORD AttributesAt(int dirFd, const char* name, const std::string& hostDir, const struct stat& lst,
                   struct stat& target, XattrProbe& probe);

// The same without the stored bits, as on a file system without extended attributes (hidden
// from a dot name, archive for a file): for a caller that needs only the folder, link and
// read-only bits, one system call less per entry.
DWORD AttributesAtWithoutStored(int dirFd, const char* name, const struct stat& lst, struct stat& target);

// The same, taking lstat itself; false when the path does not exist (errno set).
bool AttributesOfPath(const std::string& hostPath, DWORD& attributes);

// The hidden and system bits of a folder held open as fd (st its status, name its last
// component): a leading "." and the stored bits, read through the handle, no name looked up.
DWORD HiddenAndSystemOfOpenFolder(int fd, std::string_view name, const struct stat& st, XattrProbe& probe);

// Sets read-only, hidden, system and archive; the other bits are ignored. Returns 0 or the
// Windows error. Without extended attributes only read-only can be changed; the other bits are
// then dropped, as a file system without a place for them does.
WORD SetAttributesOf(const std::string& hostPath, DWORD attributes);

// The same for an open file (or folder) whose last name component is `name`.
WORD SetAttributesOfDescriptor(int fd, std::string_view name, DWORD attributes);

// The 32-bit attributes of an open file or folder (not opened as a path only) whose last name
// component is `name`; false when its status cannot be read.
bool AttributesOfDescriptor(int fd, std::string_view name, DWORD& attributes);

// An entry of an open folder held for its attributes: opened once without following a link, and
// only a file or a folder (a FIFO or a device is never opened), so that what is read and set later
// is that very entry, wherever its name has gone meanwhile.
class EntryAttributes {
public:
    EntryAttributes() = default;
    ~EntryAttributes();
    EntryAttributes(const EntryAttributes&) = delete;
    EntryAttributes& operator=(const EntryAttributes&) = delete;

    // Opens dirFd's entry `name` when it is still the file or folder device/inode; false for a
    // link, a gone or replaced entry, another kind, or one this user cannot open.
    bool Open(int dirFd, const char* name, dev_t device, ino_t inode);
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
    // Its 32-bit attributes, as AttributesOf gives them; false when it is not open.
    bool Read(DWORD& attributes) const;
    // Sets read-only, hidden, system and archive as SetAttributesOf does; name is its last name
    // component now. 0 or the Windows error.
    WORD Set(std::string_view name, DWORD attributes) const;

private:
    int fd_ = -1;
    std::string name_;
};

// Stores hidden, system and archive for a file just created with these attributes.
void StoreNewFileAttributes(const std::string& hostPath, DWORD attributes);

}  // namespace kvhost
