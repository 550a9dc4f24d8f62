// The watched temporary copies: the copies handed to other programs (list files of user commands,
// unpacked or downloaded copies) and the copies of archives the panels show. Handing a copy out
// starts timer 1 of the main window; its checks, the repacking and the upload of changed copies
// are the main window's (mainwin/maintimer.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "foundation/mainprocs.h"   // ProgramTempFolder
#include "platform/win16/wintypes.h"

// The copies being watched (empty when none; timer 1 runs while it holds entries).
extern std::vector<std::unique_ptr<tdeleteitem>> TempFileWatchList;
// Set while timer 1 runs.
extern BYTE WatchTimerRunning;
// The device change waiting for the drive re-check of timer 7: 0 none, 0xFF any drive, else the
// drive letter.
extern BYTE DeviceChangeMark;

// Hands a copy to the watch list: copyName is deleted when process has ended (a copy that lies
// outside the program's temporary folder is never deleted). A list file (no source) is not
// watched for changes.
// copyIdentity: the copy's stamp as it was handed out, compared with it afterwards as well.
// handleIsWindow: process is a window, and the copy is done with when that window has gone.
void WatchTempFile(const char* copyName, HANDLE process, const char* sourcePath = "", DWORD copyTime = 0,
                   DWORD copySize = 0, const std::optional<kvhost::FileStamp>& copyIdentity = std::nullopt,
                   bool handleIsWindow = false);

// Whether a watched copy was handed to a program (beside the copies of archives that panels show).
bool WatchesProgramCopies();
// Whether an entry is the copy of an archive that a panel shows (no program was handed it).
bool IsPanelArchiveCopy(const tdeleteitem& e);
// Whether a watched copy came from a connection ("d:" with a digit), not from a local archive.
bool FromConnection(const tdeleteitem& entry);
// A copy's full name: a name without a drive or UNC start lies in the temporary folder.
std::string FullCopyName(const std::string& name);
// Timer 1 of window started (its flag set), and a timer of window stopped; the main form keeps
// its bookkeeping of both.
void StartWatchTimer(HWND window);
void StopMainTimer(HWND window, UINT id);
// When the watch list is empty: timer 1 stops, and the emptied "_kv" folder goes.
void DropEmptyWatchList();
// Where each watched copy that is the file (device, inode) came from: an archive, with the folder
// inside it (a copy of a connection's file has no place on disk and is not named). A copy of an
// archive opened from inside another is read from that archive as well.
std::vector<std::string> WatchedCopyOrigins(std::uint64_t device, std::uint64_t inode);
// Whether path lies inside the program's temporary folder: whole path components, no ".." and no
// link on the way from that folder to the file.
bool IsInsideTempFolder(const char* path);

// Empties the watch list and its marks (tests).
void ResetMainTimer();
