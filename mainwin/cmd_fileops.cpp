#include "mainwin/cmd_fileops.h"

#include <string>

#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "mainwin/cmdservices.h"
#include "panels/copymove.h"
#include "panels/deletecmd.h"
#include "panels/fileopservices.h"
#include "panels/mainformseams.h"

// ---- file-local helpers ----

namespace {

// F5, F6, Ctrl+F5 shortcuts: the other panel's folder is the proposed target; the rename of the
// selection (firstFlag with a move) asks only for the new name.
void CopyMoveFromPanel(PanelSide source, int kind, bool firstFlag)
{
    const PanelSide other = OtherSide(source);
    const std::string target = GetPanelPath(other);
    const bool smallDialog = kind == 3 && firstFlag;
    CopyMoveCommand(kind, smallDialog ? std::string() : target, MainFormHandle(), PanelFileList(source),
                    PanelState[source].ViewMode, PanelState[other].ViewMode, PanelState[source].VisibleRows, false,
                    smallDialog);
}

void DeleteFromPanel(PanelSide side, bool variant)
{
    DeleteFiles(MainFormHandle(), PanelFileList(side), PanelState[side].ViewMode,
                PanelState[OtherSide(side)].ViewMode, PanelState[side].VisibleRows, false, variant);
}

void ApplyTreeChangesThroughServices()
{
    if (CommandServices().ApplyTreeChanges != nullptr)
        CommandServices().ApplyTreeChanges();
}

}  // namespace

// ---- the installer ----

void InstallFileOperationCommands()
{
    TCommandServices& services = CommandServices();
    services.CopyMoveCommand = &CopyMoveFromPanel;
    services.DeleteFiles = &DeleteFromPanel;
    ApplyTreeChangesHook = &ApplyTreeChangesThroughServices;

    TDropEngines& drops = DropEngines();
    drops.CopyMoveCommand = [](int kind, const std::string& target, HWND main, tfilecollection* list, BYTE viewLeft,
                               BYTE viewRight, int visibleRows, bool fromDrop) {
        const BYTE viewActive = ActivePanel == LeftPanel ? viewLeft : viewRight;
        const BYTE viewOther = ActivePanel == LeftPanel ? viewRight : viewLeft;
        CopyMoveCommand(kind, target, main, list, viewActive, viewOther, visibleRows, fromDrop, false);
    };
    drops.DeleteFiles = [](HWND main, tfilecollection* list, BYTE viewLeft, BYTE viewRight, int visibleRows) {
        const BYTE viewActive = ActivePanel == LeftPanel ? viewLeft : viewRight;
        const BYTE viewOther = ActivePanel == LeftPanel ? viewRight : viewLeft;
        DeleteFiles(main, list, viewActive, viewOther, visibleRows, true, false);
    };
}
