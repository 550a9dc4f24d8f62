// The network drive helpers: the connect and disconnect dialogs (commands 512, 513), the share
// and stop-sharing dialogs (514, 515), the test whether a directory is shared, the driver's dialog
// capabilities and the logon names. The 32-bit dialogs go first; the 16-bit ones are entries of
// USER and of the installed network driver, looked up by ordinal at each call.
#pragma once

#include "platform/win16/wintypes.h"

// Where the 16-bit network entries come from. The platform has no 16-bit network driver and USER
// exports no network dialogs; tests put a driver of their own here.
struct TNetProviders {
    WORD (*GetCaps)(WORD index) = nullptr;              // WNetGetCaps
    void* (*UserEntry)(WORD ordinal) = nullptr;         // USER's entry, or nullptr
    void* (*DriverEntry)(WORD ordinal) = nullptr;       // the network driver's entry, or nullptr
};
TNetProviders& NetProviders();
void ResetNetProviders();

// The driver's dialog capabilities (WNetGetCaps(8)), kept by the main form's first show.
extern DWORD NetDialogCaps;
DWORD GetNetDialogCaps();

bool IsSharedDirectory(const char* directory, const char* name);
bool NetConnectDialog(HWND owner, char driveLetter);
bool NetDisconnectDialog(HWND owner, char driveLetter);
// path loses a trailing backslash in place.
bool ShareDirectoryDialog(HWND owner, bool share, char* path);
// Empties both texts.
void GetNetLogonNames(char* userName, char* workgroup, int size);
