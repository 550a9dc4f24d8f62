/*
 * Gives the units below the panels their way up into panel code. InstallPanelServices fills the
 * shared service table with small lambdas, which run later, when a lower unit calls them. What a
 * caller doesn't pass, such as the file list or the view mode, is looked up at call time, so a
 * list replaced since the installation leaves no stale pointer here.
 */
#include "panels/panelservices.h"

#include <string>

#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/registrations.h"
#include "panels/copymove.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "panels/panelstatus.h"
#include "panels/treedlg.h"
#include "panels/treefile.h"

void InstallPanelServices()
{
    TPanelServices& services = PanelServices();
    services.updatePanelStatus = [](PanelSide side) { UpdatePanelStatus(side); };
    services.selectCursorEntryIfNone = [](HWND window, PanelSide side) {
        return SelectCursorEntryIfNone(window, side, PanelFileList(side));
    };
    services.undoCursorEntrySelection = [](PanelSide side) { UndoCursorEntrySelection(side); };
    services.copyMoveSelection = [](int count, int kind, const std::string& target, HWND window, int word) {
        // The active panel is the source; the other side supplies just its view mode.
        const PanelSide side = ActivePanel;
        DWORD flags = 0;
        ReadOverwriteConfirmations(flags);
        std::string to = target;
        CopyMoveFiles(count, kind, to, std::string(), window, PanelFileList(side), PanelState[side].ViewMode,
                      PanelState[OtherSide(side)].ViewMode, word, false, 0, flags);
    };
    services.applyTreeChanges = [] { ApplyTreeChanges(); };
    services.chooseDirectory = [](HWND owner, std::string& text, int room, HWND edit) {
        return ChooseDirectory(owner, text, room, edit);
    };
}
