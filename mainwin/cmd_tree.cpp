// The directory tree, quick search, compare directories and drive tip commands: their services
// for the dispatcher and the keys, and the panels' tree seams.
#include "mainwin/cmd_tree.h"

#include "foundation/inputdlg.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/filelistbox.h"
#include "mainwin/cmdservices.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "panels/panelread.h"
#include "panels/treedlg.h"
#include "panels/comparedirs.h"
#include "panels/drivetip.h"
#include "panels/panelseams.h"
#include "panels/quicksearch.h"
#include "panels/treefile.h"
#include "panels/treeview.h"

namespace {

void CompareService(bool withDirectories) { CompareDirectories(MainFormHandle(), withDirectories); }

void MarkNewerService()
{
    // Index 1 is the left panel and 0 the right one, so the left panel's value is passed first.
    MarkNewerHideSame(MainFormHandle(), PanelState[1].ListingCheckValue, PanelState[0].ListingCheckValue);
}

void ShowQuickSearchService(PanelSide side, WORD firstKey)
{
    // An open popup is reused: the key goes into its text and no second window is made. A firstKey
    // of 0 leaves the text as it is.
    if (QuickSearchWindow != 0) {
        if (firstKey != 0)
            QuickSearchAddChar(static_cast<char>(firstKey));
        return;
    }
    // The popup takes the left file list's font.
    TPanelState& left = PanelState[1];
    // Before the list control exists, the font of the panel metrics stands in.
    const TFont font = left.Controls.List != nullptr ? left.Controls.List->Font() : PanelMetrics.Font;
    ShowQuickSearch(side, firstKey, font, false);
}

bool QuickSearchOpenService() { return QuickSearchWindow != 0; }

bool SendQuickSearchCharService(char character)
{
    // False tells the caller that no popup took the character, so the key is still free for other
    // use.
    if (QuickSearchWindow == 0)
        return false;
    QuickSearchAddChar(character);
    return true;
}

void DeleteTreeFileOfDrive(char drive)
{
    // The panels name a drive by its letter, while the tree file is found by a root path: 'C'
    // becomes "C:\". The fourth element is the terminating zero.
    const char path[4] = {drive, ':', '\\', 0};
    DeleteTreeFile(path);
}

// Timer 4: the tip beside a dropped-down drive list, gone when no list is dropped down.
void DriveTipTimerService()
{
    // The left panel is asked first, and the first dropped-down list gets the tip. The return is
    // needed because the code after the loop hides the tip again.
    for (PanelSide side : {PanelSide(1), PanelSide(0)}) {
        TComboBox* combo = PanelState[side].Controls.DriveCombo;
        if (combo != nullptr && combo->DroppedDown()) {
            TForm* owner = Application != nullptr ? Application->MainForm : nullptr;
            const TFont font = owner != nullptr ? owner->Font() : PanelMetrics.Font;
            ShowDriveTip(owner, combo, font, PanelColors.ForeColor, PanelColors.BackColor);
            return;
        }
    }
    // Reached only when neither panel's list is dropped down, so the tip goes at the next timer
    // call after the list closes.
    HideDriveTip();
}

}  // namespace

void InstallTreeCommands()
{
    InitTreeFileUnit();
    // An entry already set (by a test that records the calls) is left as it is.
    TCommandServices& cs = CommandServices();
    // The generic parameters let one helper serve entries of different function types.
    auto fill = [](auto& entry, auto value) {
        if (entry == nullptr)
            entry = value;
    };
    fill(cs.ApplyTreeChanges, &ApplyTreeChanges);
    fill(cs.CompareDirectories, &CompareService);
    fill(cs.MarkNewerHideSame, &MarkNewerService);
    fill(cs.ShowQuickSearch, &ShowQuickSearchService);
    fill(cs.QuickSearchOpen, &QuickSearchOpenService);
    fill(cs.SendQuickSearchChar, &SendQuickSearchCharService);
    fill(cs.DriveTipTimer, &DriveTipTimerService);
    fill(PanelEventServices().HideDriveTip, &HideDriveTip);
    fill(cs.ExpandTreeEntry, &ExpandTreeEntry);
    fill(cs.CollapseTreeEntry, &CollapseTreeEntry);
    TOpenEntryServices& open = OpenEntryServices();
    // The service hands over a side, but the hit test needs only the row, so the side is dropped
    // and a fixed 0x7FFF goes along.
    if (!open.TreeExpanderHit)
        open.TreeExpanderHit = [](PanelSide, int row) { return TreeExpanderHit(row, 0x7FFF); };
    if (!open.ShowPathInTreeView)
        open.ShowPathInTreeView = [](const char* dir, PanelSide treeSide) { ShowPathInTreeView(dir, treeSide); };
    // Unlike the entries above, these are assigned without a test for empty: a value set before
    // this call is replaced, so a substitute has to be put in afterwards.
    TPanelServices& ps = PanelServices();
    ps.ReadPanelTree = &ReadPanelTree;
    ps.DrawTreeLines = [](TCanvas& canvas, const RECT& row, int depth, DWORD lineBits, bool deeper) {
        DrawTreeLines(canvas, row, depth, lineBits, deeper);
    };
    ps.DeleteTreeFile = &DeleteTreeFileOfDrive;
    // Hands the directory chooser to the input dialogs, which reach it through this setter.
    inputdlg::SetChooseDirectory(&ChooseDirectory);
}
