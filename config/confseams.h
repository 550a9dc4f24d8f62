// The options dialog's calls into subsystems that are built apart from it: each goes through one
// entry here, which the owning subsystem fills when it joins the program. An empty dialog entry
// answers "Function not implemented!"; an empty entry of another kind does nothing.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

struct TConfigSeams {
    // The viewer's configuration dialog, "Configure Lister".
    void (*ShowListerConfigDialog)(HWND owner) = nullptr;
    // The viewer reloads its colours from [Lister] and shows them.
    void (*LoadListerColors)() = nullptr;
    // FIXME: the file lists reload their colour rules (find files: criteria, saved searches).
    void (*LoadColorFilters)(bool reload) = nullptr;
    // FIXME: the saved-search editor behind "Define..." of the file-type box (find files).
    bool (*ShowDefineSelectionDialog)(HWND owner, std::string& text) = nullptr;
    // FIXME: the editor of the masks transferred as text, and forgetting the connection log
    // files' names (connection slots and the remote transport base).
    void (*ChooseAsciiExtensions)(HWND owner) = nullptr;
    void (*FreeFtpLogNames)() = nullptr;
    // FIXME: the FTP client's range of active-mode ports (the FTP client). Until it fills this,
    // KeepFtpPortRange keeps the pair by the client's rule.
    void (*SetFtpPortRange)(WORD from, WORD to) = nullptr;
    // FIXME: the association dialog on the main settings file's [Extensions] (file types,
    // actions, icons and associations).
    void (*ShowAssociateDialog)(HWND owner, const std::string& fileName, bool iniMode) = nullptr;
};
TConfigSeams& ConfigSeams();
void ResetConfigSeams();

// The process-wide range of ports for active-mode data connections; 0, 0 = no range.
extern WORD PortFrom;
extern WORD PortTo;
// The range is kept only when 1024 <= from < to; any other pair clears it.
void KeepFtpPortRange(WORD from, WORD to);

// Each entry, or its stand-in when the entry is empty.
void ConfigShowListerConfigDialog(HWND owner);
void ConfigLoadListerColors();
void ConfigLoadColorFilters(bool reload);
void ConfigChooseAsciiExtensions(HWND owner);
void ConfigFreeFtpLogNames();
void ConfigSetFtpPortRange(WORD from, WORD to);
void ConfigShowAssociateDialog(HWND owner, const std::string& fileName, bool iniMode);
