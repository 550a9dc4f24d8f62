/*
 * Feeds the copy, move, delete, make-directory, occupied-space and attribute engines from the
 * current state of the two panels. A front end that works on one side takes that side's file list,
 * and for copy, move and delete also both view modes, and passes the main window as owner; nothing
 * is kept between calls. The installer first sends the operations' questions to the one set of
 * dialogs, then fills the drop entries that are still empty, so an engine set earlier stays in
 * place.
 */
#include "mainwin/cmd_fileops.h"

#include <string>

#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "panels/attribdlg.h"
#include "panels/copymove.h"
#include "panels/deletefront.h"
#include "panels/dirsize.h"
#include "panels/filedialogs.h"
#include "panels/makedir.h"
#include "panels/fileopservices.h"
#include "panels/mainformseams.h"

// ---- the front ends ----

// F5, F6, Ctrl+Shift+F5 shortcuts toward target (the other panel's folder, or the tree's cursor
// folder when it shows a tree); with firstFlag (Shift+F5, Shift+F6 on a selection, the rename of a
// selection) only a new name in the same folder is asked for when moving.
void CopyMoveFromPanel(PanelSide source, int kind, bool firstFlag, const std::string& target)
{
    const PanelSide other = OtherSide(source);
    // Kind 3 with firstFlag drops the target and gets the small dialog. Any other kind ignores
    // firstFlag and keeps the target it was given.
    const bool smallDialog = kind == 3 && firstFlag;
    CopyMoveCommand(kind, smallDialog ? std::string() : target, MainFormHandle(), PanelFileList(source),
                    PanelState[source].ViewMode, PanelState[other].ViewMode, PanelState[source].VisibleRows, false,
                    smallDialog);
}

void CopyMoveToOtherPanel(PanelSide source, int kind, bool renameSelection)
{
    CopyMoveFromPanel(source, kind, renameSelection, GetPanelPath(OtherSide(source)));
}

void DeleteFromPanel(PanelSide side, bool variant)
{
    // The view modes go in the order source, other, not left, right. The false before variant is
    // true when the delete comes from a drop.
    DeleteFiles(MainFormHandle(), PanelFileList(side), PanelState[side].ViewMode,
                PanelState[OtherSide(side)].ViewMode, PanelState[side].VisibleRows, false, variant);
}

void MakeDirectoryFromPanel()
{
    std::string text;
    if (InputLineDialogPlain(MainFormHandle(), kApplicationTitle, LangStr(2), text, 259) != 1 || text.empty())
        return;
    // Each part between bars is made as a directory of its own: "a|b||c" makes a, b and c, since
    // the empty part is skipped. With "a|" the last round starts at the text's end, finds an empty
    // part and stops.
    size_t start = 0;
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        const std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!part.empty())
            MakeDirectory(part, MainFormHandle(), PanelState[LeftPanel].ListingCheckValue,
                          PanelState[RightPanel].ListingCheckValue);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
}

void OccupiedSpaceOfPanel() { CalcOccupiedSpace(MainFormHandle(), false); }

void AttributesOfPanel(PanelSide side) { ChangeAttributes(MainFormHandle(), PanelFileList(side)); }

// ---- the installer ----

void InstallFileOperationCommands()
{
    // The one set of dialogs every operation's questions go to.
    SetDialogQuestions(&TheFileDialogs());
    TDropEngines& drops = DropEngines();
    if (!drops.CopyMoveCommand)
        drops.CopyMoveCommand = [](int kind, const std::string& target, HWND main, tfilecollection* list,
                                   BYTE viewLeft, BYTE viewRight, int visibleRows, bool fromDrop) {
            // A drop hands over the views as left and right, while the engine wants active and
            // other. ActivePanel is read when the drop runs, not at installation: with the right
            // panel active, viewRight comes first.
            const BYTE viewActive = ActivePanel == LeftPanel ? viewLeft : viewRight;
            const BYTE viewOther = ActivePanel == LeftPanel ? viewRight : viewLeft;
            CopyMoveCommand(kind, target, main, list, viewActive, viewOther, visibleRows, fromDrop, false);
        };
    if (!drops.CopyDroppedFiles)
        drops.CopyDroppedFiles = &CopyDroppedFiles;
    if (!drops.DeleteFiles)
        drops.DeleteFiles = [](HWND main, tfilecollection* list, BYTE viewLeft, BYTE viewRight, int visibleRows) {
            // The same change of order as for copy and move: left and right become active and
            // other.
            const BYTE viewActive = ActivePanel == LeftPanel ? viewLeft : viewRight;
            const BYTE viewOther = ActivePanel == LeftPanel ? viewRight : viewLeft;
            DeleteFiles(main, list, viewActive, viewOther, visibleRows, true, false);
        };
}
