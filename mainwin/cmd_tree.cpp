// The directory tree, quick search, compare directories and drive tip commands: their services
// for the dispatcher and the keys, and the panels' tree seams.
#include "mainwin/cmd_tree.h"

#include "foundation/mainform.h"
#include "foundation/panelstate.h"
#include "mainwin/cmdservices.h"
#include "panels/comparedirs.h"
#include "panels/panelseams.h"
#include "panels/quicksearch.h"
#include "panels/treefile.h"
#include "panels/treeview.h"

namespace {

void CompareService(bool withDirectories) { CompareDirectories(MainFormHandle(), withDirectories); }

void MarkNewerService()
{
    MarkNewerHideSame(MainFormHandle(), PanelState[1].ListingCheckValue, PanelState[0].ListingCheckValue);
}

void ShowQuickSearchService(PanelSide side, WORD firstKey)
{
    if (QuickSearchWindow != 0) {
        if (firstKey != 0)
            QuickSearchAddChar(static_cast<char>(firstKey));
        return;
    }
    ShowQuickSearch(side, firstKey, false);
}

bool QuickSearchOpenService() { return QuickSearchWindow != 0; }

bool SendQuickSearchCharService(char character)
{
    if (QuickSearchWindow == 0)
        return false;
    QuickSearchAddChar(character);
    return true;
}

void DeleteTreeFileOfDrive(char drive)
{
    const char path[4] = {drive, ':', '\\', 0};
    DeleteTreeFile(path);
}

}  // namespace

void InstallTreeCommands()
{
    InitTreeFileUnit();
    TCommandServices& cs = CommandServices();
    cs.ApplyTreeChanges = &ApplyTreeChanges;
    cs.CompareDirectories = &CompareService;
    cs.MarkNewerHideSame = &MarkNewerService;
    cs.ShowQuickSearch = &ShowQuickSearchService;
    cs.QuickSearchOpen = &QuickSearchOpenService;
    cs.SendQuickSearchChar = &SendQuickSearchCharService;
    cs.ExpandTreeEntry = &ExpandTreeEntry;
    cs.CollapseTreeEntry = &CollapseTreeEntry;
    TPanelServices& ps = PanelServices();
    ps.ReadPanelTree = &ReadPanelTree;
    ps.DrawTreeLines = [](TCanvas& canvas, const RECT& row, int depth, DWORD lineBits, bool deeper) {
        DrawTreeLines(canvas, row, depth, lineBits, deeper);
    };
    ps.DeleteTreeFile = &DeleteTreeFileOfDrive;
}
