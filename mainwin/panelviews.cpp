// The brief, full and tree views of a panel.
#include "mainwin/panelviews.h"

#include <cstdio>
#include <string>

#include "foundation/commands.h"
#include "foundation/general.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "mainwin/quickview.h"
#include "panels/drivelist.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelsort.h"
#include "panels/treeview.h"
#include "platform/win16/msgbox.h"

namespace {

void CloseQuickViewOver(PanelSide side)
{
    if (QuickViewCovers(side))
        CloseQuickView();
}

// Both sides pass the same tags, 101 to 103, and not 201 to 203 for the right one; the last
// argument alone tells the sides apart.
void CheckViewItem(TKORVANE& form, PanelSide side, int tag)
{
    if (form.MainMenu != nullptr)
        CheckMenuRadio(form.MainMenu->Items(), 101, 103, tag, side == RightPanel);
}

// Brief or full: the list style, the header, and a re-read that keeps the cursor and selection.
void SetListView(TKORVANE& form, PanelSide side, bool reread, BYTE mode)
{
    CloseQuickViewOver(side);
    TPanelState& panel = PanelState[side];
    const BYTE old = panel.ViewMode;
    // A tree or a search result does not show a plain directory listing, so its caret and
    // selection are not carried over and the directory is read anew further down.
    const bool fromTreeOrResult = old == vmTree || panel.ResultListMark != 0;
    int cursor = 0;
    tfilecollection* list = PanelFileList(side);
    if (reread && !fromTreeOrResult && list != nullptr) {
        cursor = PanelListCaretIndex(side);
        SaveSelectionToItems(*list, side);
    }
    // The list style changes only on the way into or out of brief. Going from tree to full meets
    // neither condition, because SetTreeView has already left the brief style.
    if (mode == vmBrief && old != vmBrief)
        SetPanelListStyle(side, true);
    if (mode == vmFull && old == vmBrief)
        SetPanelListStyle(side, false);
    panel.ViewMode = mode;
    panel.RestoreViewMode = mode;
    LayoutPanelHeader(side);
    if (reread) {
        // The mark goes first, or the panel would still count as a search result while its drive
        // is read again.
        if (fromTreeOrResult) {
            panel.ResultListMark = 0;
            SwitchPanelDrive(side);
        } else if (mode == vmBrief && list != nullptr) {
            FitBriefColumnWidth(side);
            PanelListSetCaret(side, cursor);
            RestoreSelectionFromItems(*list, side);
        }
    }
    CheckViewItem(form, side, mode == vmBrief ? 101 : 102);
    form.UpdateDivider();
    if (mode == vmFull || old == vmTree)
        form.ArrangeControls();
}

// The hundreds give the side: 101 is left, 203 is right, and 302 goes to the panel that is active
// at the call.
PanelSide SideOf(WORD command)
{
    switch (command / 100) {
    case 1: return LeftPanel;
    case 2: return RightPanel;
    default: return ActivePanel;
    }
}

void ViewCommand(TKORVANE& form, WORD command, LONG)
{
    const PanelSide side = SideOf(command);
    switch (command % 100) {
    case 1: SetBriefView(form, side, true); break;
    case 2: SetFullView(form, side, true); break;
    case 3: SetTreeView(form, side); break;
    default: break;
    }
}

}  // namespace

void SetBriefView(TKORVANE& form, PanelSide side, bool reread) { SetListView(form, side, reread, vmBrief); }

void SetFullView(TKORVANE& form, PanelSide side, bool reread) { SetListView(form, side, reread, vmFull); }

void SetTreeView(TKORVANE& form, PanelSide side)
{
    // The tree is built from the other panel's directory, so a remote panel or a search result
    // there is refused with a beep before anything has changed.
    const PanelSide other = OtherSide(side);
    if (PanelIsRemote(other) || PanelState[other].ResultListMark != 0) {
        MessageBeep(0);
        return;
    }
    CloseQuickViewOver(side);
    TPanelState& panel = PanelState[side];
    char root[MAX_PATH + 2];
    std::snprintf(root, sizeof root, "%s", GetPanelDir(other));
    CutToRoot(root);
    if (root[0] != '\0') {
        panel.ResultListMark = 0;
        SetPanelPath(side, root);
        FillDriveCombo(side);
        // The drive list was just refilled, so the entry is found again by comparing its text with
        // the one built from the root's letter.
        const std::string entry = DriveEntryText(root[0]);
        TComboBox* combo = form.DrivesOf(side);
        for (int i = 0; i < combo->ItemCount(); ++i)
            if (combo->Item(i) == entry)
                combo->SetItemIndex(i);
    }
    if (panel.ViewMode == vmBrief)
        SetPanelListStyle(side, false);
    // Keeps the list view that was shown before the tree. Without the check, choosing the tree
    // twice would store the tree itself and lose that view.
    if (panel.ViewMode != vmTree)
        panel.RestoreViewMode = panel.ViewMode;
    panel.ViewMode = vmTree;
    LayoutPanelHeader(side);
    ReadPanelDir(root, panel.FilterText.c_str(), side, false, false, false);
    CheckViewItem(form, side, 103);
    // The read above starts at the root; this then leads the tree to the other panel's full
    // directory.
    ShowPathInTreeView(GetPanelDir(other), side);
    form.ArrangeControls();
    form.UpdateDivider();
}

void InstallPanelViews()
{
    std::vector<TCommandRow> rows;
    // One row a side, running from its brief to its tree command, with full between them;
    // ViewCommand works out side and view from the number.
    for (CommandSide side : {CommandSide::Left, CommandSide::Right, CommandSide::Active})
        rows.push_back({PanelCommand(CmBrief, side), PanelCommand(CmTree, side), &ViewCommand});
    RegisterCommandRows(rows);
}
