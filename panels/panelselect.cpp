// Bulk changes of a panel's selection.
#include "panels/panelselect.h"

#include "foundation/panelaccess.h"
#include "foundation/selection.h"
#include "panels/panelstatus.h"

void RepaintSelection(PanelSide side)
{
    PanelListSetRedraw(side, true);
    InvalidatePanelList(side, nullptr, false);
    UpdatePanelStatus(side);
}

void UnselectAllCommand()
{
    const PanelSide side = ActivePanel;
    // With nothing selected the save is skipped, so an earlier saved selection isn't replaced by
    // an empty one.
    if (PanelListSelCount(side) > 0)
        SaveSelection(side);
    // Index -1 addresses the whole list.
    PanelListSelect(side, false, -1);
    RepaintSelection(side);
}
