// Before the setup copies anything it closes the programs listed in "Not running" (taking care
// when one of them is the shell named in system.ini), and it backs up the files listed in
// "Backup data" to numbered names in the target; after a successful install it deletes the
// backups that turned out identical to the new files.
#pragma once

#include <functional>
#include <string>

#include "platform/win16/wintypes.h"

// False: the user cancelled, or a program stayed open.
bool CloseRunningPrograms();
// When window belongs to the shell of system.ini, the shell setting becomes "progman.exe" for the
// time the programs are closed (once per run).
void ReleaseShellSetting(HWND window);
// Writes the old shell setting back when it was released.
void RestoreShellSetting();

void BackupListedFiles();
void RemoveIdenticalBackups();
// The backup name of an entry with the digit.
std::string BackupName(const std::string& entry, char digit);
bool FilesIdentical(const std::string& a, const std::string& b);

// The clock of the waits (milliseconds); tests set their own. nullptr: GetTickCount.
void SetSetupClockForTests(DWORD (*clock)());
DWORD SetupClock();
