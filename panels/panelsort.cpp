// Sorting a panel.
#include "panels/panelsort.h"

#include <memory>
#include <vector>

#include "foundation/filelistbox.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/win16/kernelsvc.h"

// ---- helpers ----

namespace {

constexpr int kSortCommands = 121;
constexpr int kReverseCommand = 130;

// The main form's menu item of a side's sort (121-125 and 130 left, +100 right) checked or not.
void CheckCommand(int command, bool checked)
{
    if (TMenuItem* menu = MainFormPort().menu)
        CheckMenuCommands(menu, command, command, checked ? command : 0, 0, false);
}

}  // namespace

// ---- public ----

void SaveSelectionToItems(tfilecollection& list, PanelSide side)
{
    // The flags sit in the entries themselves, so they follow each entry to its new row when the
    // list is sorted again.
    for (int i = 0; i < list.Count(); ++i)
        list.At(i)->Selected = PanelListIsSelected(side, i) ? 1 : 0;
}

void RestoreSelectionFromItems(tfilecollection& list, PanelSide side)
{
    // Remembered first, because selecting rows below may move the cursor; it is put back once the
    // flags are used up.
    const int caret = PanelListCaretIndex(side);
    PanelListSetRedraw(side, false);
    for (int i = 0; i < list.Count(); ++i) {
        tfileitem* e = list.At(i);
        if (e->Selected) {
            // Cleared once handed over, so a later restore doesn't select it again.
            e->Selected = 0;
            PanelListSelect(side, true, i);
        }
    }
    if (caret >= 0)
        PanelListSetCaretPartial(side, caret);
    PanelListSetRedraw(side, true);
    InvalidatePanelList(side, nullptr, true);
    if (TControl* status = PanelState[side & 1].Controls.StatusLine)
        status->Invalidate();
    UpdatePanelStatus(side);
}

void SetPanelSort(PanelSide side, int column)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    if (p.ViewMode == vmTree)
        return;
    if (column == p.SortColumn) {
        p.Descending = p.Descending ? 0 : 1;
    } else {
        p.SortColumn = static_cast<std::int16_t>(column);
        // Columns 0 and 1 start ascending, higher ones descending: going from 0 to 2 gives
        // descending, and choosing 2 again gives ascending.
        p.Descending = column > 1 ? 1 : 0;
    }
    ResortPanel(side, true);
    // The cursor entry may now stand in another row.
    p.CursorIndex = PanelListCaretIndex(side);
}

void ResortPanel(PanelSide side, bool rebuild)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    if (p.ViewMode == vmTree)
        return;
    SetCursor(LoadCursor(0, IDC_WAIT));
    const int base = side == LeftPanel ? 0 : 100;
    for (int c = 0; c <= 4; ++c)
        CheckCommand(base + kSortCommands + c, c == p.SortColumn);
    CheckCommand(base + kReverseCommand, p.Descending != 0);
    if (THeaderClick* header = p.Controls.Header) {
        header->SetArrow(p.Descending ? -1 : 1);
        // Sort 4 has no header column, so -1 is passed for it.
        header->SetSelectedHeader(p.SortColumn < 4 ? p.SortColumn : -1);
    }
    // Fewer than two entries have no order to change; the menu and header above are updated all
    // the same.
    if (rebuild && p.FileList && p.FileList->Count() > 1) {
        tfilecollection& old = *p.FileList;
        TPanelPosition position;
        // Names and selection must be taken while the list window still matches the old list.
        GetTopAndCaretNames(&old, side, position);
        SaveSelectionToItems(old, side);
        auto list = std::make_unique<tfilecollection>(50, 100, p.SortColumn, p.Descending != 0, SortDirsByName,
                                                      old.ArchiveKind, old.ArchivePathLen);
        // Entries that compare equal must be kept, since MoveEntriesSorted frees those the list
        // refuses.
        list->Duplicates = true;
        if (old.Ceiling() > MaxCollectionSize)
            list->CollectionUnbounded();
        list->NamesHavePaths = old.NamesHavePaths;
        // Read before ShowPanelList and written back after it, so a result list stays marked as
        // one.
        const bool result = p.ResultListMark != 0;
        std::vector<tfileitem*> entries;
        entries.reserve(static_cast<size_t>(old.Count()));
        for (int i = 0; i < old.Count(); ++i) {
            tfileitem* e = old.At(i);
            if (result)
                e->UnixMode = 0;
            entries.push_back(e);
        }
        // The entries moved: the old list is emptied without freeing them.
        while (old.Count() > 0)
            old.CollectionAtDelete(old.Count() - 1);
        MoveEntriesSorted(*list, entries);
        // Destroys the old list, so the reference to it must not be used from here on; its entries
        // live on in the new list.
        p.FileList = std::move(list);
        char pathText[600] = {0};
        GetPathLabel(side, pathText, sizeof pathText - 1);
        std::string full = GetPanelFullPath(side);
        // "c:\work\" loses its trailing separator, while "c:\" has just 3 characters and stays
        // whole.
        if (full.size() > 3 && (full.back() == '\\' || full.back() == '/'))
            full.pop_back();
        ShowPanelList(side, full.empty() ? 'c' : full[0], full.c_str(), true, false, p.ViewMode, position);
        SetPathLabel(side, pathText);
        RestoreSelectionFromItems(*p.FileList, side);
        // Taken from the new order, so that the next read compares with what is shown now.
        p.ListingCheckValue = ListingCheckValueOf(*p.FileList);
        if (result) {
            p.ResultListMark = 1;
            SetInfoLabel(side, LangStr(656));
        }
    }
    SetCursor(LoadCursor(0, IDC_ARROW));
}
