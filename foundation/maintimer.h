// The watched temporary copies: timer 1 of the main window checks the copies handed to other
// programs (list files of user commands, unpacked or downloaded copies) and deletes each when its
// program has ended, after offering a changed copy for repacking (through the main-form port) or
// upload. The main window's other timers are its own (mainwin/maintimers.h).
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

void CheckWatchedFiles(HWND window, UINT id);
// Whether a watched copy was handed to a program (beside the copies of archives that panels show).
bool WatchesProgramCopies();
// The program ends: each copy of an archive that a panel shows and that changed is offered for
// packing back into the archive it came from, as leaving it offers it (window: the boxes' owner);
// then the copies are deleted with their emptied folders, except one whose packing back failed,
// and no longer watched.
void RemovePanelArchiveCopies(HWND window);
bool CheckChangedTempFile(tdeleteitem& entry, HWND window);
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
