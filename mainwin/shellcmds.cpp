/*
 * Runs the shell's commands for the active panel: each takes the cursor entry or the panel's
 * folder and hands it to a property sheet, a dialog, the viewer or the printing association.
 * RunShellCommand is the single handler behind the registered rows and picks the function by
 * command number. The functions first sort out what kind of panel is active, because archive and
 * remote panels have no local path to hand on. Longer work is posted to the main form as a
 * message, so it starts after the command has returned.
 */
#include "mainwin/shellcmds.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "config/associdl.h"
#include "foundation/commands.h"
#include "foundation/fileio_shell.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/entrynames.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/startup.h"
#include "mainwin/dispatch.h"
#include "mainwin/filecmds.h"
#include "foundation/netdrives.h"
#include "mainwin/openentry.h"
#include "mainwin/syscmds.h"
#include "mainwin/versiondlg.h"
#include "panels/dropactions.h"
#include "panels/fileicons.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/vcl/vclmsgs.h"
#include "remote/remotepanel.h"
#include "viewer/viewerinstall.h"

namespace {

constexpr BYTE kDirectory = 0x10;
// Posted with WM_EXECCOMMAND by both Properties commands when Shift is held, instead of showing
// anything themselves.
constexpr WORD kCmCalcAllDirSizes = 2014;

bool ShiftHeld()
{
    // The high bit of GetKeyState means the key is down; the low bit is the toggle state and must
    // be masked out.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// The shell's sheet where the platform has it, else the occupied space of a directory or the
// version information of a file.
void ShowItemProperties(HWND window, std::string path, bool directory)
{
    // The tree view's root entry "X:\.\." stands for the drive's root.
    if (path.size() >= 6 && path.compare(2, 4, "\\.\\.") == 0)
        path.resize(3);
    // A sheet that cannot be shown is no error: control falls through to the fallbacks below.
    if (IsWin95OrLater && ShowPropertiesSheet(window, path.c_str()))
        return;
    // OccupiedSpaceOfPanel takes no path, so for a directory it works from the panel and not from
    // the path cut above.
    if (directory)
        OccupiedSpaceOfPanel();
    else
        ShowVersionInfo(window, path.c_str());
}

}  // namespace

// The tests run from the special panels to the plain one: empty list, archive, remote, then local
// files. Each special case returns by itself, so the code at the end can count on a local path.
void PropertiesCommand(HWND window)
{
    const tfilecollection* list = PanelFileList(ActivePanel);
    if (list == nullptr || list->Count() == 0)
        return;
    if (IsArchivePanel(ActivePanel)) {
        if (ShiftHeld() && !ShowsTree(ActivePanel))
            PostMessage(MainFormHandle(), WM_EXECCOMMAND, kCmCalcAllDirSizes, 0);
        else
            ExecuteListEntry(ActivePanel, false, false, true, 0);   // the packed file's properties only
        return;
    }
    // On a remote panel Shift resets the server type; without it the kept raw listing opens in the
    // viewer.
    if (PanelIsRemote(ActivePanel)) {
        if (ShiftHeld()) {
            ResetPanelServerType(window, ActivePanel);
            return;
        }
        // The raw listing of the folder, when the connection kept one; else there is nothing to show.
        const std::string listing = GetPanelListingFile(ActivePanel);
        if (listing.empty())
            return;
        if (OpenViewerOnList(window, ViewerFileOf(listing)) == 0)
            BeepAndTell(window, MB_ICONEXCLAMATION, LangStr(116));
        return;
    }
    const tfileitem* item = CursorEntryOf(ActivePanel);
    if (item == nullptr)
        return;
    if (ShiftHeld() && !ShowsTree(ActivePanel)) {
        PostMessage(MainFormHandle(), WM_EXECCOMMAND, kCmCalcAllDirSizes, 0);
        return;
    }
    // Cut to MAX_PATH - 1 characters, which leaves room for the terminating zero in a MAX_PATH
    // buffer.
    const std::string path = PanelEntryFullName(ActivePanel, item->Name).substr(0, MAX_PATH - 1);
    ShowItemProperties(window, path, (item->Attr & kDirectory) != 0);
}

// Differs from PropertiesCommand for local panels: Shift starts the size count only when the
// cursor is on a directory, while on a file it is ignored and the sheet appears.
void ItemPropertiesCommand(HWND window)
{
    if (IsArchivePanel(ActivePanel) || PanelIsRemote(ActivePanel))
        return PropertiesCommand(window);
    const tfileitem* item = CursorEntryOf(ActivePanel);
    if (item == nullptr)
        return;
    const std::string path = PanelEntryFullName(ActivePanel, item->Name);
    if ((item->Attr & kDirectory) != 0 && ShiftHeld() && !ShowsTree(ActivePanel)) {
        PostMessage(MainFormHandle(), WM_EXECCOMMAND, kCmCalcAllDirSizes, 0);
        return;
    }
    ShowItemProperties(window, path, (item->Attr & kDirectory) != 0);
}

// ---- print, associate, share ----

void PrintFileCommand(HWND window)
{
    if (IsArchivePanel(ActivePanel))
        return BeepAndTell(window, MB_ICONEXCLAMATION, LangStr(160));
    if (PanelIsRemote(ActivePanel))
        return BeepAndTell(window, MB_ICONEXCLAMATION, LangStr(1348));
    // An empty panel and a directory get the same message, since neither gives a file to print.
    const tfileitem* item = CursorEntryOf(ActivePanel);
    if (item == nullptr || (item->Attr & kDirectory) != 0)
        return BeepAndTell(window, MB_ICONASTERISK, LangStr(51));
    PrintFileByAssociation(window, PanelEntryFullName(ActivePanel, item->Name).c_str());
}

void AssociateCommand(HWND window)
{
    // Stays empty for a directory, a name without a dot or a program; the dialog is then opened
    // with no extension preset.
    std::string extension;
    if (const tfileitem* item = CursorEntryOf(ActivePanel); item != nullptr && (item->Attr & kDirectory) == 0) {
        // The last dot counts: "a.tar.gz" gives "gz".
        const size_t dot = item->Name.find_last_of('.');
        if (dot != std::string::npos)
            extension = item->Name.substr(dot + 1);
        std::string lower = extension;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The length test is needed because find also matches parts: "e" would be found as " e"
        // inside " exe". The comparison uses the lower-case copy, and the dialog gets the
        // extension in its own case.
        if (lower.size() == 3 && std::string(" exe com bat pif").find(" " + lower) != std::string::npos)
            extension.clear();
    }
    if (ShowAssociateDialogFor(window, extension, false)) {
        // The panels' pictures follow the associations: look them up anew.
        ClearIconAssocCache();
        InvalidatePanelList(LeftPanel, nullptr, true);
        InvalidatePanelList(RightPanel, nullptr, true);
        InvalidateRect(window, nullptr, TRUE);
    }
}

// Starts from the panel's folder and moves to the cursor entry when that names a directory: any
// entry in the tree view, or a real subdirectory in a file list. ".." and plain files leave the
// panel's folder itself as the choice. Returns 1 when the dialog reports success, else 0.
WORD ShareDirCommand(HWND window, bool share)
{
    std::string dir = GetPanelDir(ActivePanel);
    const tfileitem* item = CursorEntryOf(ActivePanel);
    if (item != nullptr && (ShowsTree(ActivePanel) || (!IsArchivePanel(ActivePanel) &&
                                                      (item->Attr & kDirectory) != 0 && item->Name != "..")))
        dir = EntryFullName(dir, item->Name);
    char path[MAX_PATH] = "";
    std::snprintf(path, sizeof path, "%s", dir.c_str());
    return ShareDirectoryDialog(window, share, path) ? 1 : 0;
}

// ---- the rows ----

namespace {

// A command number with no case here is ignored without a message.
void RunShellCommand(TKORVANE&, WORD command, LONG)
{
    const HWND w = MainFormHandle();
    switch (command) {
    case CmPrintFile: return PrintFileCommand(w);
    case CmAssociateWith: return AssociateCommand(w);
    case CmProperties: return PropertiesCommand(w);
    case CmNetConnect:
    case CmNetDisconnect: {
        const char* dir = GetPanelDir(ActivePanel);
        // A panel without a directory text falls back to drive C.
        const char letter = dir && *dir ? dir[0] : 'C';
        const bool done = command == CmNetConnect ? NetConnectDialog(w, letter) : NetDisconnectDialog(w, letter);
        // Only a completed dialog makes the panels reread; a cancelled one leaves them as they
        // are.
        if (done)
            PostMessage(w, WM_REREADPANELS, 3, 0);
        return;
    }
    case CmShareDir: ShareDirCommand(w, true); return;
    case CmUnshareDir: ShareDirCommand(w, false); return;
    // With two or more entries selected a single sheet would not fit, so the occupied space is
    // shown; with none or one, the entry under the cursor is used.
    case CmItemProperties:
        if (PanelListSelCount(ActivePanel) > 1)
            return OccupiedSpaceOfPanel();
        return ItemPropertiesCommand(w);
    }
}

}  // namespace

void InstallShellCommands()
{
    // The row from CmNetConnect to CmUnshareDir covers a run of numbers: CmNetDisconnect and
    // CmShareDir have no row of their own and must lie inside it.
    RegisterCommandRows({
        {CmPrintFile, CmPrintFile, &RunShellCommand},
        {CmAssociateWith, CmAssociateWith, &RunShellCommand},
        {CmProperties, CmProperties, &RunShellCommand},
        {CmNetConnect, CmUnshareDir, &RunShellCommand},
        {CmItemProperties, CmItemProperties, &RunShellCommand},
    });
}
