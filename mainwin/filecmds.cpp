#include "mainwin/filecmds.h"

#include <algorithm>
#include <string>

#include "archive/arccmds.h"
#include "archive/arctype.h"
#include "foundation/commands.h"
#include "foundation/general.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/selection.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "panels/attribdlg.h"
#include "panels/copymove.h"
#include "panels/deletefront.h"
#include "panels/dirsize.h"
#include "panels/filedialogs.h"
#include "panels/fileopservices.h"
#include "mainwin/panelevents.h"
#include "panels/makedir.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "remote/connectiondialogs.h"
#include "remote/remoteops.h"

// ---- the front ends ----

// F5, F6, Ctrl+Shift+F5 shortcuts toward target (the other panel's folder, or the tree's cursor
// folder when it shows a tree); with firstFlag (Shift+F5, Shift+F6 on a selection, the rename of a
// selection) only a new name in the same folder is asked for when moving.
void CopyMoveFromPanel(PanelSide source, int kind, bool firstFlag, const std::string& target)
{
    const PanelSide other = OtherSide(source);
    const bool smallDialog = kind == 3 && firstFlag;
    CopyMoveCommand(kind, smallDialog ? std::string() : target, MainFormHandle(), PanelFileList(source),
                    PanelState[source].ViewMode, PanelState[other].ViewMode, PanelState[source].VisibleRows, false,
                    smallDialog);
}

void DeleteFromPanel(PanelSide side, bool fromMouse)
{
    DeleteFiles(MainFormHandle(), PanelFileList(side), PanelState[side].ViewMode,
                PanelState[OtherSide(side)].ViewMode, PanelState[side].VisibleRows, fromMouse);
}

namespace {

// A typed name that names its own place (a drive, the root, a network path) is made on the disk
// even from an archive panel.
bool NamesItsOwnPlace(const std::string& name)
{
    return name[0] == '\\' || (name.size() > 1 && name[1] == ':');
}

// The folder inside the archive that a side shows ('\' separated, empty at the archive's root).
std::string FolderInArchive(PanelSide side)
{
    const std::string archive = GetPanelPath(side);
    std::string full = GetPanelFullPath(side);
    full = full.size() > archive.size() ? full.substr(archive.size()) : std::string();
    while (!full.empty() && full.back() == '\\')
        full.pop_back();
    return full;
}

// A folder name for inside an archive: '\' separated, without empty parts. A name with "." or
// ".." parts is refused (empty): it names no folder below the one shown, and the writer would
// make another folder than the one typed.
std::string FolderNameInArchive(std::string name)
{
    if (HasDotPart(name))
        return std::string();
    for (char& c : name)
        if (c == '/')
            c = '\\';
    std::string clean;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t cut = std::min(name.find('\\', start), name.size());
        const std::string part = name.substr(start, cut - start);
        if (!part.empty())
            clean += (clean.empty() ? "" : "\\") + part;
        start = cut + 1;
    }
    return clean;
}

void MakeOneDirectory(const std::string& name, const std::string& zipArchive, const std::string& folderInZip)
{
    if (zipArchive.empty() || NamesItsOwnPlace(name)) {
        MakeDirectory(name, MainFormHandle(), PanelState[LeftPanel].ListingCheckValue,
                      PanelState[RightPanel].ListingCheckValue);
        return;
    }
    const std::string inside = FolderNameInArchive(name);
    if (inside.empty()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    const std::string entry = folderInZip.empty() ? inside : folderInZip + "\\" + inside;
    if (!MakeDirInZip(entry, zipArchive, MainFormHandle()))
        return;
    // The panel lists the archive again with the cursor on the new folder.
    const PanelSide side = ActivePanel;
    PanelState[side].ListingCheckValue = -1;
    const std::string shown = inside.substr(0, inside.find('\\'));
    PendingFocusName = folderInZip.empty() ? shown : folderInZip + "\\" + shown;
    PostMessage(MainFormHandle(), WM_REREADPANELS, side == LeftPanel ? 1 : 2, 0);
}

}  // namespace

void MakeDirectoryFromPanel()
{
    const PanelSide side = ActivePanel;
    std::string zipArchive, folderInZip;
    if (IsArchivePanel(side)) {
        const tfilecollection* list = PanelFileList(side);
        if (list == nullptr || list->ArchiveKind != PackerZip) {
            MessageBeep(MB_ICONEXCLAMATION);
            MessageBox(MainFormHandle(), LangStr(160), kApplicationTitle, MB_ICONEXCLAMATION);
            return;
        }
        zipArchive = GetPanelPath(side);
        while (!zipArchive.empty() && zipArchive.back() == '\\')
            zipArchive.pop_back();
        folderInZip = FolderInArchive(side);
    }
    if (*GetPanelPath(side) == '\0')
        return;
    if (PanelIsRemote(side)) {
        MakeRemoteDirCommand(MainFormPortWindow(), ActivePanel);
        return;
    }
    std::string text;
    if (InputLineDialogPlain(MainFormHandle(), kApplicationTitle, LangStr(2), text, 259) != 1 || text.empty()) {
        FocusPanelList(side);
        return;
    }
    SaveSelection(LeftPanel);
    SaveSelection(RightPanel);
    for (const std::string& part : TokenList(text, '|'))
        if (!part.empty())
            MakeOneDirectory(part, zipArchive, folderInZip);
    RestoreSelection(LeftPanel);
    RestoreSelection(RightPanel);
    FocusPanelList(side);
}

void OccupiedSpaceOfPanel() { CalcOccupiedSpace(MainFormHandle(), false); }

void AttributesOfPanel(PanelSide side) { ChangeAttributes(MainFormHandle(), PanelFileList(side)); }

// ---- the installer ----

void InstallFileOperationCommands()
{
    // The one set of dialogs every operation's questions go to (with the connections' question).
    SetDialogQuestions(&TheConnectionDialogs());
}
