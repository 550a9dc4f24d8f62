// The synchronize run's way to an entry of one of its two trees: from the root the user chose,
// through each folder below it opened from the one above without following a link (openat with
// O_NOFOLLOW | O_DIRECTORY), to the entry's name in the last one. Someone who can write in a tree
// may swap one of its folders for a link between Compare and the run: the run then meets the link
// and refuses it, and never deletes or replaces what lies outside the tree under the listed names.
#pragma once

#include <string>

#include "platform/host/safeopen.h"
#include "platform/wintypes.h"

// One entry of a tree, reached through its held folder.
struct HeldSideEntry {
    kvhost::FolderHandle folder;  // the entry's folder, opened without following a link
    std::string hostDir;          // its host path, for the names the questions and the trash need
    std::string hostName;         // the entry's host name in it
};

// Opens the folder of root\relative (relative: the name a Compare listed, "\\" separated) and
// finds the entry's host name in it; create makes missing folders below the root on the way. 0,
// kvhost::kErrLinkInTheWay when a link stands where a folder was listed, 3 for a missing folder,
// 87 when the name does not lie below the root, else the host error.
WORD OpenSideEntry(const std::string& root, const std::string& relative, bool create, HeldSideEntry& out);

// Whether the entry of an opened side still is what a Compare listed, a file or a link to one:
// a folder standing there now (or nothing) is not.
bool SideEntryIsFile(const HeldSideEntry& entry);

// Sets the last-write time (time: a packed DOS date-time, local) of the file root\relative
// through its held folder; a link on the way or at the name is never followed, and an entry that
// is no regular file keeps its time. onlyWhenLater: only when time is later than the file's.
// True when the time was set.
bool SetSideFileDate(const std::string& root, const std::string& relative, DWORD time, bool onlyWhenLater);
