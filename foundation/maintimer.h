// The main window's timers and the watched temporary copies: every WM_TIMER of the main window
// comes to HandleMainTimer; timer 1 checks the copies handed to other programs (list files of
// user commands, unpacked or downloaded copies) and deletes each when its program has ended,
// after offering a changed copy for repacking or upload.
#pragma once

#include <functional>
#include <memory>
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
void WatchTempFile(const char* copyName, HANDLE process, const char* sourcePath = "", DWORD copyTime = 0,
                   DWORD copySize = 0);

void HandleMainTimer(HWND window, UINT id);
void CheckWatchedFiles(HWND window, UINT id);
bool CheckChangedTempFile(tdeleteitem& entry, HWND window);
void DropEmptyWatchList();
// Whether path lies inside the program's temporary folder: whole path components, no ".." and no
// link on the way from that folder to the file.
bool IsInsideTempFolder(const char* path);

// The timers' actions that belong to units above the foundation (set by the main form and by
// those units); an empty entry only stops its timer.
struct TMainTimerHooks {
    std::function<void(HWND window)> inplaceRename;     // timer 2
    std::function<void(HWND window)> rightButtonHold;   // timer 3
    std::function<void(HWND window)> driveTip;          // timer 4
    std::function<void(HWND window)> quickView;         // timer 6
    std::function<void(HWND window)> pathBarHold;       // timer 10
    std::function<void(HWND window)> keepAlive;         // timer 12
    std::function<void(HWND window)> dragHold;          // timer 100
    // Refills the active side's drive list (the panels).
    std::function<void()> refillActiveDriveList;
    // Repacks a changed copy into its archive (the archive commands); the answer is whether the
    // copy may be deleted. Filled by the archive temporary folders' unit (InstallArchiveTempHooks);
    // empty, a changed copy of an archive member is kept when the user answers Yes.
    std::function<bool(tdeleteitem& entry, const char* sourcePath)> repack;
    // The running-timer bookkeeping of the main form.
    std::function<void(UINT id, bool running)> timerState;
};
TMainTimerHooks& MainTimerHooks();
void ResetMainTimer();
