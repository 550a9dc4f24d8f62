// The panels' shared records and globals.
#include "foundation/panelstate.h"

#include "foundation/drivebar.h"
#include "foundation/filelistbox.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/forms.h"

// Defines the records and globals both panels share and fills the parts that depend on the form's
// windows. Attaching controls gives a side its list window and, if needed, its file list;
// resetting returns everything here to its start values, including the drive bars.
std::array<TPanelState, 2> PanelState;
PanelSide ActivePanel = LeftPanel;
BYTE PanelReadBusy = 0;
std::string PendingFocusName;
std::int32_t TreeOpenMarkIndex = -1;
BYTE PanelDragActive = 0;
TPanelMetrics PanelMetrics;
TPanelColors PanelColors;

namespace {
TDrivePanel* driveBars[2] = {nullptr, nullptr};

// A fresh process starts with the left panel active.
const kvhost::GlobalReset kActivePanelReset(kvhost::ResetStage::Foundation, [] { ActivePanel = LeftPanel; });
}

void AttachPanelControls(PanelSide side, const TPanelControls& controls)
{
    TPanelState& p = PanelState[side & 1];
    p.Controls = controls;
    // The handle is taken once, here; a side without a list control gets 0.
    p.ListWindow = controls.List != nullptr ? controls.List->Handle() : 0;
    // Attaching again keeps the existing list and its entries; a new one takes the sort order from
    // the record.
    if (!p.FileList)
        p.FileList = std::make_unique<tfilecollection>(1, 100, p.SortColumn, p.Descending != 0,
                                                       true, 0, 0);
}

void AttachDriveBars(TDrivePanel* first, TDrivePanel* second)
{
    driveBars[0] = first;
    driveBars[1] = second;
}

TDrivePanel* DriveBar(int index) { return index == 0 || index == 1 ? driveBars[index] : nullptr; }

void ResetPanelState()
{
    // Assigning a fresh record also frees the file list and archive listing the side owned, so
    // pointers to them become invalid.
    for (TPanelState& p : PanelState)
        p = TPanelState();
    ActivePanel = LeftPanel;
    PanelReadBusy = 0;
    PendingFocusName.clear();
    TreeOpenMarkIndex = -1;
    PanelDragActive = 0;
    PanelMetrics = TPanelMetrics();
    PanelColors = TPanelColors();
    driveBars[0] = driveBars[1] = nullptr;
}

HWND PanelMainWindow() { return Application != nullptr ? Application->MainHandle() : 0; }
