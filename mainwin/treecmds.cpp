// The directory tree, quick search, compare directories and drive tip commands: their services
// for the dispatcher and the keys, and the panels' tree seams.
#include "mainwin/treecmds.h"

#include "foundation/filelistbox.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "panels/comparedirs.h"
#include "panels/drivetip.h"
#include "panels/panelread.h"
#include "panels/quicksearch.h"
#include "panels/treedlg.h"
#include "panels/treefile.h"
#include "panels/treeview.h"

// Thin entry points that pass panel commands on to the services that do the work, adding the main
// window handle, the panel state and the fonts they need. The quick-search functions share one
// popup through QuickSearchWindow: zero means closed, and that test decides whether a key opens
// the popup or is added to it. The drive tip keeps no state here; each tick looks at the drive
// lists afresh and either shows the tip or hides it.
void CompareFromPanels(bool withDirectories) { CompareDirectories(MainFormHandle(), withDirectories); }

void MarkNewerFromPanels()
{
    // The left panel's value (index 1) goes first and the right panel's (index 0) second; swapping
    // them would swap the sides.
    MarkNewerHideSame(MainFormHandle(), PanelState[1].ListingCheckValue, PanelState[0].ListingCheckValue);
}

void OpenQuickSearch(PanelSide side, WORD firstKey)
{
    if (QuickSearchWindow != 0) {
        // A zero key means the command came without a letter, so an open popup is left as it is.
        if (firstKey != 0)
            QuickSearchAddChar(static_cast<char>(firstKey));
        return;
    }
    // The popup takes the left file list's font.
    TPanelState& left = PanelState[1];
    const TFont font = left.Controls.List != nullptr ? left.Controls.List->Font() : PanelMetrics.Font;
    ShowQuickSearch(side, firstKey, font, false);
}

bool QuickSearchIsOpen() { return QuickSearchWindow != 0; }

bool SendCharToQuickSearch(char character)
{
    if (QuickSearchWindow == 0)
        return false;
    QuickSearchAddChar(character);
    return true;
}

void DriveTipTick()
{
    // The left list is looked at first, and the return after a match keeps the hiding below for
    // the case that neither list is dropped down.
    for (PanelSide side : {PanelSide(1), PanelSide(0)}) {
        TComboBox* combo = PanelState[side].Controls.DriveCombo;
        if (combo != nullptr && combo->DroppedDown()) {
            TForm* owner = Application != nullptr ? Application->MainForm : nullptr;
            const TFont font = owner != nullptr ? owner->Font() : PanelMetrics.Font;
            ShowDriveTip(owner, combo, font, PanelColors.ForeColor, PanelColors.BackColor);
            return;
        }
    }
    HideDriveTip();
}

void InstallTreeCommands()
{
    InitTreeFileUnit();
}
