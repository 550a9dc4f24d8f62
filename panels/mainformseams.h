// What the panels' archive, icon and drag-and-drop units need of the main form (TKORVANE) and of
// the subsystems built after the panels: one entry per call. An empty entry gives the answer of a
// program without that part; each says what fills it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/panelstate.h"
#include "platform/win16/shellicon.h"

class tfilecollection;

// Where a point of the main window lies, as the main form's controls see it (screen co-ordinates
// in, answers from the form's own controls).
enum class TMainFormSpot {
    Nothing,        // no control of the form that takes files
    DeleteButton,   // F8
    ViewButton,     // F3
    EditButton,     // F4
    CommandLine,
    ButtonBar,
    DriveBar,       // a drive button bar; the letter comes with it
    DriveCombo,     // a closed drive drop-down list; the side comes with it
};

struct TMainFormHit {
    TMainFormSpot Spot = TMainFormSpot::Nothing;
    char DriveLetter = 0;      // DriveBar: the drive under the point
    PanelSide Side = 0;        // DriveCombo: its side
};

struct TPanelFormServices {
    // Which of the main form's controls lies under a screen point (filled by the main form's list
    // mouse unit); the two panel lists are found by their windows.
    std::function<TMainFormHit(POINT screen)> ControlAt;
    // The main form's RereadOnActivate is cleared after a modal box opened by a panel read (filled
    // by the main form's list mouse unit).
    std::function<void()> ClearRereadOnActivate;
    // FIXME: the button bar (TButtonBar.DropTargetAt / DropOnButton / AddButtonFromPanel) of the
    // configuration subsystem; until then the bar takes nothing.
    std::function<int(POINT screen)> ButtonBarDropTargetAt;
    std::function<void(POINT screen)> ButtonBarDropOnButton;
    std::function<void(POINT screen)> ButtonBarAddButtonFromPanel;
    std::function<void()> ButtonBarClearHighlight;
    // FIXME: whether the button bar is locked against changes (RestrictInterface bit 4).
    std::function<bool()> ButtonBarLocked;
    // FIXME: the view (F3) and edit (F4) buttons' actions of the main form.
    std::function<void()> ViewButtonAction;
    std::function<void()> EditButtonAction;
    // The main form's command line: its text and setting it with the caret at its end (filled by
    // the command line unit).
    std::function<std::string()> GetCommandLineText;
    std::function<void(const std::string&)> SetCommandLineText;
    // Opening a list entry (ExecuteListEntry of the main window) for Enter while dragging; filled
    // by the panel commands.
    std::function<void(PanelSide side, int index)> ExecuteListEntry;
    // FIXME: the application window's icon, set from the first icon of [Configuration] IconLib
    // when the panels' pictures come from it (the main form owns the window and the icon).
    std::function<void(HICON)> SetApplicationIcon;
    // The quick view is open over a side (its list then takes no drop); filled by the quick view.
    std::function<bool(PanelSide side)> QuickViewOn;
};
TPanelFormServices& PanelFormServices();

// The engines that a drop starts, from File operations, Archive commands, Remote connections and
// the shortcut library. Each is one call; every caller passes what the named engine takes.
struct TDropEngines {
    // CopyMoveCommand of the file operations (kind 1 copy, 3 move, 4 shortcut; target path; the
    // main window; the source file list; both view modes; the visible rows; from-drop); filled by
    // mainwin/filecmds.
    std::function<void(int kind, const std::string& target, HWND main, tfilecollection* list, BYTE viewLeft,
                       BYTE viewRight, int visibleRows, bool fromDrop)>
        CopyMoveCommand;
    // The copy/move engine over names dropped from another program: the dropped names' folder is
    // its source (kind 1 copy, 3 move); CopyDroppedFiles of panels/copymove.h.
    std::function<void(int kind, const std::string& sourceDir, const std::vector<std::string>& names,
                       const std::string& target, HWND main)>
        CopyDroppedFiles;
    // FIXME: the archive commands pack names dropped from another program into an archive (the
    // archive file, and "/" plus the folder inside it for an archive panel).
    std::function<void(int kind, const std::string& sourceDir, const std::vector<std::string>& names,
                       const std::string& archiveTarget, HWND main)>
        PackDroppedFiles;
    // FIXME: the shortcut library makes shortcuts on the desktop (FsGetDesktopFolder of the
    // system commands); until then there is no desktop folder and nothing happens.
    std::function<std::string()> DesktopFolder;
    // DeleteFiles of the file operations (drop variant); filled by mainwin/filecmds.
    std::function<void(HWND main, tfilecollection* list, BYTE viewLeft, BYTE viewRight, int visibleRows)>
        DeleteFiles;
    // The archive commands; filled by mainwin/archivecmds.
    std::function<void(const std::string& target, HWND main)> UnpackSelectedCommand;
    std::function<void(int kind, int packerType, const std::string& target, HWND main, int visibleRows)>
        PackToArchiveCommand;
    std::function<void(const std::string& target, HWND main, int side)> PackFromArchiveCommand;
    std::function<void(HWND main)> DeleteFromArchiveCommand;
    // FIXME: the remote connections' transfers.
    std::function<void(const std::string& target)> DownloadCommand;
    std::function<void(const std::string& target)> UploadCommand;
    std::function<void()> ServerToServerCopyCommand;
    std::function<void()> UploadFromArchiveCommand;
    std::function<void()> DeleteRemoteCommand;
    // FIXME: the remote connections' URL of a connection panel (BuildFtpUrl, no password).
    std::function<std::string(PanelSide side)> BuildFtpUrl;
};
TDropEngines& DropEngines();

// Empties both tables (tests).
void ResetPanelFormServices();
