// The temporary folders of the archive commands and the copies made in them: a member unpacked
// for a program (view, edit, run, compare), the private folder of one operation, the clean-up of
// those trees, and the repacking of a watched copy that its program changed.
//
// Every folder lies in the program's private temporary folder (TEMP below). DeleteTempTree acts
// only inside it: real paths, no "." or "..", and links inside a tree are removed, never followed.
#pragma once

#include <optional>
#include <string>

#include "foundation/filelist.h"
#include "foundation/mainprocs.h"   // GetTempDir, ArchiveTempDirName
#include "foundation/panelstate.h"
#include "platform/host/replacefile.h"
#include "platform/win16/wintypes.h"

// TEMP\_kv\ and TEMP\_kv_\, made when missing; the '\' only when the folder exists afterwards.
std::string GetArchiveTempDir();
std::string GetSecondTempDir();
// Makes the first free TEMP\_kv0 ... TEMP\_kv199 into folder (with '\'); false when none.
bool MakeUniqueTempDir(std::string& folder);

// Empties a tree inside TEMP (path with or without a trailing '\'). Refused (false, nothing
// touched) for a path outside TEMP, TEMP itself, a relative path, a root or a path that is a
// link. Stops at the first error.
bool DeleteTreeContents(const std::string& path);
bool DeleteTempTree(const std::string& path);
// DeleteTempTree, then the folder itself.
bool RemoveTempTree(const std::string& path);

// spec: "archive/member" on entry; on return the TAB-marked copy name ("\tTEMP\_kv\f.txt"), or
// empty when the member could not be unpacked. False when spec holds no '/'. When a file of the
// copy's name is there already (another archive's member of that name), the copy goes into a new
// folder of its own in TEMP\_kv\ ("\tTEMP\_kv\~1\f.txt").
bool ExtractToTemp(std::uint64_t headerOffset, std::string& spec, bool second, bool keepPath);

// A copy's time and size as it was handed to a program; taken before the program starts, which
// may change the copy at once (the change is then still seen as one).
struct CopyStamp {
    DWORD time = 0;
    DWORD size = 0;
    std::optional<kvhost::FileStamp> identity;  // device, inode, size and times to the nanosecond
};
// The stamp of a file (a Windows path, its links followed); nothing when it is not there.
std::optional<kvhost::FileStamp> StampOfFile(const std::string& path);
// The stamp of a copy named as WatchArchiveCopy takes it (a bare name lies in the archive folder);
// zeros when it is not there.
CopyStamp StampCopy(const std::string& copyName);

// Queues a copy for the main timer when the program started (startResult above 32), else deletes
// it and its emptied folders at once. before: the copy's stamp taken before the program started;
// path: the archive with its inner folder; displayName: the copy's name in that folder of the
// archive (the copy's file name may sit in a folder of its own); programIsWindow: program is the
// window that shows the copy.
void WatchArchiveCopy(int startResult, HANDLE program, const std::string& copyName, const CopyStamp& before,
                      const std::string& path, const std::string& password, const std::string& displayName,
                      bool programIsWindow = false);

// The folder a copy of that name goes into: TEMP\_kv\ while no file of its name is there, else a
// new folder of its own in it (with '\'); empty when none can be made.
std::string TempCopyFolder(const std::string& copyName);

// Watches the copy of an archive member that panel side shows as an archive: panelPath is the
// panel's full path it was opened from (the outer archive's first archivePathLen characters, then
// the folder inside it), name the member's name in that folder, outerBefore the outer archive's
// stamp taken before the copy was (StampOfFile). When the panel leaves the copy, the main timer
// offers a changed copy for packing back into the outer archive, deletes it and shows the outer
// archive again with the cursor on the member.
void WatchArchiveInPanel(const std::string& copy, const std::string& panelPath, PanelSide side, int archivePathLen,
                         const std::string& name, const std::optional<kvhost::FileStamp>& outerBefore);

// Packs a changed copy back into its archive; true when the archive took it. copyName is the
// copy's name relative to copyFolder (a Windows folder with '\'; empty: TEMP\_kv\) and the name
// it gets below innerFolder.
bool RepackChangedFile(const std::string& copyName, const std::string& archive, const std::string& innerFolder,
                       HWND window, const std::string& password, const std::string& copyFolder = {});
// Repacks a watched copy that its program changed into its archive (sourcePath: the archive
// file); the answer is whether the copy may be deleted. The main window's checks of the watched
// copies call it.
bool RepackWatchedCopy(tdeleteitem& entry, const char* sourcePath);
// The start-up clean-up of temporary trees uses this unit's remover.
void InstallArchiveTempHooks();
