// What a drop does.
#include "panels/dropactions.h"

#include <cctype>
#include <cstring>
#include <map>

#include "archive/arcfront.h"
#include "foundation/cmdlinetext.h"
#include "foundation/commands.h"
#include "foundation/mainmsgs.h"
#include "foundation/settings.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/execreport.h"
#include "foundation/smallsvc.h"
#include "foundation/startup.h"
#include "panels/copymove.h"
#include "panels/deletecmd.h"
#include "panels/deletefront.h"
#include "panels/dragdrop.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/shell.h"
#include "platform/win16/user.h"

namespace {



// The archive panel's path with "/" between the archive file and the folder inside it.
std::string ArchiveTargetOf(PanelSide side)
{
    std::string path = GetPanelFullPath(side);
    const size_t len = PanelState[side].FileList ? PanelState[side].FileList->ArchivePathLen : 0;
    // With a length of 8, "c:\a.zip\sub" becomes "c:\a.zip/sub"; a path that ends with the
    // archive's name stays as it is.
    if (len > 0 && len < path.size())
        path[len] = '/';
    return path;
}

// The panel whose list holds the point (-1 when none).
int SideUnder(POINT screen)
{
    POINT client{};
    for (PanelSide side : {LeftPanel, RightPanel})
        if (PanelListUnderPoint(side, screen, client))
            return side;
    return -1;
}

// The drop target inside a panel: its path, and whether it is an archive (panel or file).
struct TDropTarget {
    std::string path;
    bool archive = false;
};

// Starts from the panel's own path and refines it with the entry at targetIndex; an index outside
// the list, such as -1, means the panel itself. Entries count only in a panel that is not an
// archive.
TDropTarget PanelDropTarget(PanelSide target, PanelSide source, int targetIndex)
{
    TDropTarget t;
    t.path = target == source ? GetPanelDir(target) : GetPanelFullPath(target);
    const tfilecollection* list = PanelState[target].FileList.get();
    if (!IsArchivePanel(target) && list != nullptr && targetIndex >= 0 && targetIndex < list->Count()) {
        const tfileitem* e = list->At(targetIndex);
        const std::string dir = NonEmptyPathWithBackslash(GetPanelDir(target));
        // Any file counts as an archive here; its extension is not looked at.
        if (!e->IsDirectory()) {
            t.path = PanelEntryFullName(target, e->Name);
            t.archive = true;
        } else if (e->Name == "..") {
            // For dir "c:\work\docs\" the parent is "c:\work\"; in a root such as "c:\" no
            // backslash is left, and the root itself is the target.
            std::string parent = dir.substr(0, dir.size() - 1);
            const size_t slash = parent.rfind('\\');
            t.path = slash == std::string::npos ? dir : parent.substr(0, slash + 1);
        } else {
            t.path = PanelEntryFullName(target, e->Name) + "\\";
            if (!LongNameMode)
                for (char& c : t.path)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    } else if (IsArchivePanel(target) && target != source) {
        t.path = ArchiveTargetOf(target);
        t.archive = true;
    }
    return t;
}

// A drop between a connection panel and the other panel that F5 carries out as it stands (an
// upload, a copy from server to server): F5's command row runs, with no modifier held.
void CopyToOtherPanelAsF5Does(HWND main) { SendMessage(main, WM_EXECCOMMAND, CmCopy, 0); }

// The active connection panel's selection downloaded into a folder the drop named.
void DownloadTo(const std::string& target)
{
    if (ConnectionServices().downloadTo)
        ConnectionServices().downloadTo(target);
}

void CopyMove(int kind, const std::string& path, HWND main, int rows, bool fromDrop)
{
    CopyMoveCommand(kind, path, main, PanelState[ActivePanel].FileList.get(), PanelState[ActivePanel].ViewMode,
                    PanelState[OtherSide(ActivePanel)].ViewMode, rows, fromDrop, false);
}

// Steps 6 and 7 of a drop inside the main window: a drop on a panel.
void DropOnPanel(HWND main, int rows, POINT screen)
{
    // Where IsWin95OrLater is false, Ctrl+Shift gives 3 here, because the held Shift is tested
    // next.
    const int kind = DropKind(LastDragRightButton, false);
    const PanelSide source = ActivePanel;
    const int under = SideUnder(screen);
    const PanelSide target = under >= 0 ? static_cast<PanelSide>(under) : OtherSide(source);
    // The highlighted index holds only for the side it was set on, so for another target it
    // becomes -1. It is read before ClearDropHighlight removes the highlight.
    const int targetIndex = DropTargetSide != 0 && (DropTargetSide == 2 ? LeftPanel : RightPanel) == target
                                ? DropTargetIndex
                                : -1;
    ClearDropHighlight();
    const TDropTarget t = PanelDropTarget(target, source, targetIndex);
    const bool sourceArchive = IsArchivePanel(source);
    const bool targetRemote = PanelIsRemote(target) && target != source;
    // An archive's entries go to a connection by F5's command; the kind of the drop plays no part
    // there.
    if (sourceArchive && target != source && PanelIsRemote(target)) {
        CopyToOtherPanelAsF5Does(main);   // uploaded from the archive
    } else if (!sourceArchive) {
        if (PanelIsRemote(source) && targetRemote) {
            CopyToOtherPanelAsF5Does(main);   // copied from server to server
        } else if (PanelIsRemote(source)) {
            // From a connection this branch only downloads; an open archive panel as the target is
            // refused with a beep.
            if (IsArchivePanel(target))
                MessageBeep(MB_ICONHAND);
            else
                DownloadTo(t.path);
        } else if (targetRemote) {
            CopyToOtherPanelAsF5Does(main);   // uploaded into the connection's folder
        } else if (t.archive) {
            // An open archive panel passes its own ArchiveKind; an archive file in a plain panel
            // passes 0.
            PackToArchiveCommand(kind, IsArchivePanel(target) ? PanelState[target].FileList->ArchiveKind : 0, t.path,
                                 main, rows);
        } else if (target != source || targetIndex >= 0) {
            // Reached only with another panel or an entry as the target. A drop on the free area
            // of the source panel does nothing, as its target would be the source folder itself.
            CopyMove(kind, t.path, main, rows, true);
        }
    } else if (kind == 1) {
        // An archive gives out copies only: with the kinds 3 and 4 nothing happens.
        if (t.archive)
            PackFromArchiveCommand(t.path, main, target != 0);
        else
            UnpackSelectedCommand(t.path, main);
    }
}

// Names dropped by another program, grouped by their folder (the copy engine's source).
std::map<std::string, std::vector<std::string>> ByFolder(HDROP drop)
{
    std::map<std::string, std::vector<std::string>> groups;
    const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char name[1024] = {0};
        DragQueryFile(drop, i, name, sizeof name);
        std::string full = name;
        // Splits "c:\docs\a.txt" into the key "c:\docs\" and the name "a.txt". A name with no
        // backslash, or with one at its end, is left out.
        const size_t slash = full.rfind('\\');
        if (slash == std::string::npos || slash + 1 >= full.size())
            continue;
        groups[full.substr(0, slash + 1)].push_back(full.substr(slash + 1));
    }
    return groups;
}

}  // namespace

// ---- public functions ----

int DropKind(bool rightButton, bool anyVersion)
{
    // Tested first, since Shift alone already means a move.
    if ((IsWin95OrLater || anyVersion) && kvwin::KeyHeld(VK_CONTROL) && kvwin::KeyHeld(VK_SHIFT))
        return 4;
    if (kvwin::KeyHeld(VK_MENU) || kvwin::KeyHeld(VK_SHIFT) || rightButton)
        return 3;
    return 1;
}

// Asks the main form which control lies under the point and sends the drop there; spots without a
// case of their own are handled as a drop on a panel.
void DropInsideMainWindow(HWND main, int rows, POINT screen)
{
    const TMainFormPort& port = MainFormPort();
    const TMainFormHit hit = port.controlAt ? port.controlAt(screen) : TMainFormHit();
    switch (hit.Spot) {
    case TMainFormSpot::DeleteButton:
        if (PanelIsRemote(ActivePanel)) {
            // The connection's delete is F8's on the active connection panel.
            SendMessage(main, WM_EXECCOMMAND, CmDelete, 0);
        } else if (IsArchivePanel(ActivePanel)) {
            DeleteFromArchiveCommand(main);
        } else {
            DeleteFiles(main, PanelState[ActivePanel].FileList.get(), PanelState[ActivePanel].ViewMode,
                        PanelState[OtherSide(ActivePanel)].ViewMode, rows, true);
        }
        return;
    case TMainFormSpot::ViewButton:
        SendMessage(main, WM_EXECCOMMAND, CmView, 0);
        return;
    case TMainFormSpot::EditButton:
        SendMessage(main, WM_EXECCOMMAND, CmEdit, 0);
        return;
    case TMainFormSpot::CommandLine: DropOnCommandLine(); return;
    case TMainFormSpot::ButtonBar: {
        const TButtonBarServices& bar = ButtonBarServices();
        // 1 hands the drop to the button under the point, 2 asks for a new button, and 0 does
        // nothing. A held Shift turns each of them into 2.
        int kind = bar.dropTargetAt ? bar.dropTargetAt(screen) : 0;
        if (kvwin::KeyHeld(VK_SHIFT))
            kind = 2;
        // A locked bar (RestrictInterface bit 4) takes no new button.
        if (kind == 1 && bar.dropOnButton)
            bar.dropOnButton(screen);
        else if (kind == 2 && (RestrictInterface & 4) == 0 && bar.addButtonFromPanel)
            bar.addButtonFromPanel(screen);
        return;
    }
    case TMainFormSpot::DriveBar:
        if (hit.DriveLetter != 0) {
            // DropOnDriveCombo reads the letter from this shared variable, so it must be set
            // before the call.
            DropDriveLetter = hit.DriveLetter;
            DropOnDriveCombo(main, rows);
        }
        return;
    default: DropOnPanel(main, rows, screen); return;
    }
}

void DropOnDriveCombo(HWND main, int rows)
{
    // Unlike a drop on a panel, Ctrl+Shift asks for a shortcut here whatever IsWin95OrLater says.
    // Only the CopyMove branch uses the kind; downloading and unpacking ignore it.
    const int kind = DropKind(LastDragRightButton, true);
    std::string target = "c:\\";
    target[0] = DropDriveLetter;
    CloseDragDriveCombo(true);
    // A digit is a connection slot and 0 means no drive; neither names a folder to copy into.
    if (std::isdigit(static_cast<unsigned char>(DropDriveLetter)) || DropDriveLetter == 0) {
        MessageBeep(0);
        return;
    }
    if (PanelIsRemote(ActivePanel)) {
        DownloadTo(target);
    } else if (IsArchivePanel(ActivePanel)) {
        UnpackSelectedCommand(target, main);
    } else {
        CopyMove(kind, target, main, rows, true);
    }
}

void DropOnProgramManager(HWND main, int rows)
{
    // Program Manager does not exist here: the desktop folder takes shortcuts.
    char desktop[MAX_PATH] = {0};
    // Kind 4 is passed whatever keys are held. Without a desktop folder the drop does nothing.
    if (FsGetDesktopFolder(main, desktop) && desktop[0] != '\0')
        CopyMove(4, NonEmptyPathWithBackslash(desktop), main, rows, false);
}

// Appends the first selected entry, or the cursor entry when none is selected, to the text in the
// command line. With Shift, the panel's folder or the connection's URL is put in front of the
// name.
void DropOnCommandLine()
{
    const TMainFormPort& port = MainFormPort();
    if (port.commandHistory == nullptr || !port.setCommandLineText)
        return;
    std::string text = port.commandHistory->Text();
    const PanelSide side = ActivePanel;
    // The dropped piece is the program's text, never shell code: quoted as the line needs it.
    std::string piece;
    if (kvwin::KeyHeld(VK_SHIFT)) {
        if (PanelIsRemote(side)) {
            if (ConnectionServices().connectionUrl)
                piece = ConnectionServices().connectionUrl(side);
        } else {
            piece = GetPanelPathShort(side);
            // The name is joined on directly: "c:\work" needs a backslash first, while a root such
            // as "c:\" already ends in one.
            if (!piece.empty() && piece.back() != '\\')
                piece += '\\';
        }
    }
    const tfilecollection* list = PanelState[side].FileList.get();
    int index = -1;
    for (int i = 0; list != nullptr && i < list->Count() && index < 0; ++i)
        if (PanelListIsSelected(side, i))
            index = i;
    if (index < 0)
        index = PanelListCaretIndex(side);
    const bool named = list != nullptr && index >= 0 && index < list->Count();
    if (named) {
        char shortName[MAX_PATH] = {0};
        list->At(index)->GetSecondName(shortName);
        piece += shortName;
    }
    // The blank after a named entry keeps the next dropped name apart; a folder or URL alone gets
    // none.
    if (!piece.empty())
        text += QuoteCmdLineName(piece) + (named ? " " : "");
    port.setCommandLineText(text);
}

void PrintFileByAssociation(HWND owner, const char* file)
{
    // The number of the message to show; 0 means that printing may be tried.
    int text = 0;
    const size_t len = file != nullptr ? std::strlen(file) : 0;
    if (IsArchivePanel(ActivePanel))
        text = 160;
    else if (len >= 4 && StrLCompNoCase(file + len - 4, ".EXE", 4) == 0)
        text = 124;
    if (text == 0) {
        const std::string dir = GetPanelDirShort(ActivePanel);
        const HINSTANCE result = ShellExecute(owner, "print", file, nullptr, dir.c_str(), 7);
        // ShellExecute reports success with a value above 32; anything else is an error code. Only
        // a missing association gets a message from this function, the rest go to ReportExecError.
        if (result > 32)
            return;
        if (result != SE_ERR_NOASSOC) {
            ReportExecError(owner, static_cast<int>(result));
            return;
        }
        text = 125;
    }
    if (text == 0)
        return;
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, LangStr(static_cast<WORD>(text)), nullptr, MB_ICONEXCLAMATION);
}

// The point, the move flag and the names are all read before DragFinish, because the drop record
// is gone after it.
void DropFilesFromOtherProgram(HWND window, HDROP drop)
{
    POINT client{};
    DragQueryPoint(drop, &client);
    // The record holds a point relative to the window, while SideUnder compares in screen
    // coordinates.
    const POINT screen = kvwin::ClientPointToScreen(window, client);
    const bool move = kvwin::DropIsMove(drop);
    const auto groups = ByFolder(drop);
    DragFinish(drop);
    const int under = SideUnder(screen);
    const PanelSide target = under >= 0 ? static_cast<PanelSide>(under) : ActivePanel;
    // A connection takes all groups in one upload; without that service, or with no usable name,
    // the drop ends in a beep.
    if (!groups.empty() && PanelIsRemote(target) && ConnectionServices().uploadDroppedFiles) {
        ConnectionServices().uploadDroppedFiles(target, groups);
        return;
    }
    if (groups.empty() || PanelIsRemote(target)) {
        MessageBeep(0);
        return;
    }
    int index = -1;
    if (under >= 0) {
        const POINT listPoint = kvwin::ScreenPointToClient(PanelState[target].ListWindow, screen);
        index = PanelListItemAt(target, listPoint);
        const tfilecollection* list = PanelState[target].FileList.get();
        if (list != nullptr && index >= 0 && index < list->Count()) {
            const tfileitem* e = list->At(index);
            const char* ext = e->Ext();
            // PanelDropTarget would treat any file as an archive, so the index survives only for a
            // directory or a packer's extension; a drop on another file goes to the panel itself.
            if (!(e->IsDirectory() || (ext != nullptr && IsPackerExt(ext))))
                index = -1;
        } else {
            index = -1;
        }
    }
    // The other program is never the active panel: the target folder is the panel's whole path.
    const TDropTarget t = PanelDropTarget(target, OtherSide(target), index);
    const int kind = move ? 3 : 1;
    // Each command takes one folder and the bare names in it, so files from two folders run as two
    // operations.
    for (const auto& [folder, names] : groups) {
        if (t.archive) {
            PackDroppedFiles(kind, folder, names, t.path, PanelMainWindow());
        } else {
            CopyDroppedFiles(kind, folder, names, NonEmptyPathWithBackslash(t.path), PanelMainWindow());
        }
    }
}
