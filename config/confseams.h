// The options dialog's calls into the subsystems that sit above the configuration (the viewer and
// the connections link it): each goes through one entry here, which the owning subsystem fills at
// start. What lies below the configuration (the main window's services, the association
// dialog) is called directly.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

struct TConfigSeams {
    // The viewer's configuration dialog, "Configure Lister".
    void (*ShowListerConfigDialog)(HWND owner) = nullptr;
    // The viewer reloads its colours from [Lister] and shows them.
    void (*LoadListerColors)() = nullptr;
    // The connections (remote/ftpcmds fills these): forgetting the connection log files' names,
    // so that the next line goes to the names now stored, and the FTP client's range of
    // active-mode ports.
    void (*FreeFtpLogNames)() = nullptr;
    void (*SetFtpPortRange)(WORD from, WORD to) = nullptr;
};
TConfigSeams& ConfigSeams();
void ResetConfigSeams();

// The process-wide range of ports for active-mode data connections as the FTP page shows it;
// 0, 0 = no range.
extern WORD PortFrom;
extern WORD PortTo;
// The range is kept only when 1024 <= from < to; any other pair clears it. The connections also
// call it at start with the range their client applies.
void KeepFtpPortRange(WORD from, WORD to);

// Each entry, or its stand-in when the entry is empty; the others call their unit directly.
void ConfigShowListerConfigDialog(HWND owner);
void ConfigLoadListerColors();
void ConfigLoadColorFilters();
void ConfigChooseAsciiExtensions(HWND owner);
void ConfigFreeFtpLogNames();
void ConfigSetFtpPortRange(WORD from, WORD to);
