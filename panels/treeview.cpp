/*
 * Keeps a panel's file list and its list box as one tree in which a branch is a run of deeper rows
 * directly below its parent. ReadPanelTree fills the tree or refreshes the one already shown;
 * expanding and collapsing then add and remove rows in place. List entry and list box row share
 * one index, so both change together through InsertRow and RemoveRow, which also shift
 * TreeOpenMarkIndex. ExpandTreeEntry works on the caret row, so ExpandTreePath moves the caret to
 * each row it has to open. In the low size field, bit 31 marks a collapsed row with
 * subdirectories, and the lower bits hold the tree lines by depth.
 */
#include "panels/treeview.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "panels/treefile.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"
#include "platform/win16/profile.h"
#include "foundation/settings.h"

namespace {

bool OldStyleTree()
{
    return GetPrivateProfileInt("Configuration", "OldStyleTree", 0, SettingsFilePath) != 0;
}

// Accepts a bare drive such as "C:" besides real roots; ReadPanelTree adds the missing backslash
// itself.
bool IsDriveOrRoot(const std::string& p)
{
    if (p.size() == 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])))
        return true;
    return IsRootPath(p.c_str());
}

HWND ListOf(PanelSide side) { return PanelState[side].ListWindow; }

// Call this after the entry is in the file list, with the same index. The row's text is empty
// because the entry holds the data. A mark at or below the new row moves down by one so that it
// stays on its entry.
void InsertRow(PanelSide side, int index)
{
    SendMessage(ListOf(side), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(""));
    if (TreeOpenMarkIndex >= index)
        ++TreeOpenMarkIndex;
}

// Frees the entry as well, so no reference to it may be used afterwards. A mark on or below the
// removed row moves up by one.
void RemoveRow(PanelSide side, tfilecollection& list, int index)
{
    SendMessage(ListOf(side), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    list.AtFree(index);
    if (TreeOpenMarkIndex >= index)
        --TreeOpenMarkIndex;
}

// The directory of an entry on disk: the panel's root plus the entry's name.
std::string DiskPathOf(PanelSide side, const tfileitem& e)
{
    std::string root = PanelState[side].Path;
    if (root.empty() || root.back() != '\\')
        root += '\\';
    // Entry 0 is the root marker ".\." and stands for the root itself; the other names are
    // relative to it, so "a\b" under "C:\" gives "C:\a\b".
    return e.Name == ".\\." ? root : root + e.Name;
}

void EmptyPanel(PanelSide side)
{
    TPanelState& p = PanelState[side];
    PanelListReset(side);
    if (p.FileList) {
        while (p.FileList->Count() > 0)
            p.FileList->AtFree(p.FileList->Count() - 1);
        p.FileList->Text.reset();
    }
    // Drops the old check value, so that ReadPanelTree does not take the emptied panel for an
    // unchanged tree.
    p.ListingCheckValue = -1;
}

// Rows whose folder is gone (deleted or moved away since the tree was read) leave the tree, so
// that no row names a folder that is not there, nor one that now stands under its name.
void DropVanishedRows(PanelSide side, tfilecollection& list)
{
    bool dropped = false;
    // Runs from the bottom up, so a removal does not shift the rows still to be tested. Row 0, the
    // root, is not tested.
    for (int i = list.Count() - 1; i > 0; --i) {
        if (!FsIsDirectory(DiskPathOf(side, *list.At(i)).c_str())) {
            RemoveRow(side, list, i);
            dropped = true;
        }
    }
    // The directory checks are mere probes, so an error they leave behind must not reach later
    // code that tests LastFileError.
    LastFileError = 0;
    if (dropped) {
        const int last = list.Count() - 1;
        if (PanelListCaretIndex(side) > last)
            PanelListSetCaret(side, last);
        InvalidatePanelList(side, nullptr, false);
    }
}

}  // namespace

std::int32_t TreeCheckValueOf(const tfilecollection& list)
{
    const std::int32_t v = ListingCheckValueOf(list) + 12345;
    return v == 0 ? 1 : v;
}

void ReadPanelTree(const char* path, PanelSide side, bool keepPosition)
{
    const std::string p = path != nullptr ? path : "";
    // A network path that is not a root empties the panel; another path that is no root leaves the
    // panel as it is.
    if (!IsDriveOrRoot(p)) {
        if (p.rfind("\\\\", 0) == 0)
            EmptyPanel(side);
        return;
    }
    FsChDirRemember(p.c_str());
    TPanelState& st = PanelState[side];
    TPanelPosition position;
    // Top row and caret are remembered by name, and before the old list is replaced further down.
    if (keepPosition && st.FileList)
        GetTopAndCaretNames(st.FileList.get(), side, position);
    std::string root = p;
    if (root.size() == 2)
        root += '\\';
    tfilecollection* fresh = nullptr;
    if (!OldStyleTree()) {
        // In the default style a tree of the same root is kept with the branches opened so far.
        // Vanished rows go, and then the pending focus path, the caret row and the row above it
        // are refreshed.
        if (st.FileList && st.FileList->Count() > 0 && st.FileList->Text &&
            strcasecmp(st.FileList->Text->c_str(), root.c_str()) == 0) {
            DropVanishedRows(side, *st.FileList);
            const int cur = PanelListCaretIndex(side);
            if (cur < 0 || cur >= st.FileList->Count())
                return;
            // A copy, because the expansion below can move the caret and insert or remove rows.
            const std::string curName = st.FileList->At(cur)->Name;
            if (!PendingFocusName.empty() && PendingFocusName.size() > root.size() &&
                strncasecmp(PendingFocusName.c_str(), root.c_str(), root.size()) == 0)
                ExpandTreePath(side, PendingFocusName.substr(root.size()), true);
            ExpandTreePath(side, curName, true);
            if (cur > 0 && cur - 1 < st.FileList->Count())
                ExpandTreePath(side, st.FileList->At(cur - 1)->Name, true);
            return;
        }
        ReadTopLevelTree(MainFormHandle(), root.c_str(), fresh);
    } else {
        // A file that reads is used as it is (the re-read command deletes it first); without one
        // the drive is scanned and its tree file stored.
        if (!ReadTreeFile(root.c_str(), fresh))
            ScanDriveTree(MainFormHandle(), root.c_str(), fresh, LangStr(126));
        if (fresh != nullptr)
            fresh->Text = root;
    }
    TreeFilesChanged = 0;
    char rootBuf[MAX_PATH] = {};
    std::strncpy(rootBuf, root.c_str(), MAX_PATH - 1);
    CutToRoot(rootBuf);
    root = rootBuf;
    if (root.empty() || root.back() != '\\')
        root += '\\';
    if (fresh == nullptr)
        return;
    // An equal check value means that the panel already shows this tree. The new list is then
    // freed and the old one stays, so the rows are not rebuilt.
    const std::int32_t check = TreeCheckValueOf(*fresh);
    if (check == st.ListingCheckValue && st.FileList) {
        delete fresh;
        UpdatePanelStatus(side);
        SetPanelPath(side, root.c_str());
        return;
    }
    st.ListingCheckValue = check;
    // The panel takes ownership of the new list here, and the previous one is freed.
    st.FileList.reset(fresh);
    ShowPanelList(side, root[0], root.c_str(), keepPosition, false, vmTree, position);
}

void ShowPathInTreeView(const char* path, PanelSide side)
{
    TPanelState& st = PanelState[side];
    const std::string p = path != nullptr ? path : "";
    if (st.ViewMode != vmTree || p.size() < 2 || !(p[1] == ':' || p.rfind("\\\\", 0) == 0))
        return;
    char rootBuf[MAX_PATH] = {};
    std::strncpy(rootBuf, p.c_str(), MAX_PATH - 1);
    CutToRoot(rootBuf);
    std::string root = rootBuf;
    if (root.empty() || root.back() != '\\')
        root += '\\';
    // Another root is read first. If that read did not bring the panel to the path's drive, the
    // test of the first letters below gives up.
    if (strcasecmp(root.c_str(), st.Path.c_str()) != 0)
        ReadPanelDir(root.c_str(), nullptr, side, false, false, false);
    if (st.Path.empty() || std::toupper(static_cast<unsigned char>(st.Path[0])) !=
                               std::toupper(static_cast<unsigned char>(p[0])))
        return;
    if (!st.FileList)
        return;
    // The part below the root without trailing backslashes: "C:\a\b\" gives "a\b". The root itself
    // gives an empty part and so selects row 0.
    std::string part = p.size() > root.size() ? p.substr(root.size()) : std::string();
    while (!part.empty() && part.back() == '\\')
        part.pop_back();
    int found = 0;
    if (!part.empty()) {
        ExpandTreePath(side, part, false);
        found = st.FileList->FindName(-1, kvwin::LowerText(part).c_str());
    }
    if (found >= 0) {
        // The highlight is taken off the old row before the new one gets it. The range check
        // covers a mark left from a longer list.
        if (TreeOpenMarkIndex >= 0 && TreeOpenMarkIndex < st.FileList->Count())
            st.FileList->At(TreeOpenMarkIndex)->ExtFlags &= static_cast<BYTE>(~efHighlight);
        st.FileList->At(found)->ExtFlags |= efHighlight;
        TreeOpenMarkIndex = found;
        PanelListSetCaret(side, found);
        st.CursorIndex = found;
    }
    UpdatePanelStatus(side);
}

// Opens the caret row, or brings an open one up to date: rows of vanished directories go, and
// subdirectories not yet listed are added in sorted place. Rows that remain keep their own open
// branches.
void ExpandTreeEntry(PanelSide side)
{
    TPanelState& st = PanelState[side];
    if (!st.FileList)
        return;
    tfilecollection& list = *st.FileList;
    const int cur = PanelListCaretIndex(side);
    if (cur < 0 || cur >= list.Count())
        return;
    const int level = TreeDepth(*list.At(cur));
    // The line bit of the children's depth: below a row of level 0 it is bit 1, value 2. A child
    // carries it while a sibling follows. All direct children get it first, and the last one loses
    // it after the scan, since a new row may have become the last.
    const DWORD childBit = 1u << ((level + 1) & 31);
    list.At(cur)->SizeLow &= ~0x80000000u;
    const DWORD childMask = (list.At(cur)->SizeLow & ~0x80000000u) | childBit;
    int end = cur + 1;
    // The branch ends at the first row that is not deeper. From here on, end must follow each
    // insertion and removal.
    while (end < list.Count() && TreeDepth(*list.At(end)) > level)
        ++end;
    for (int i = cur + 1; i < end; ++i)
        if (TreeDepth(*list.At(i)) == level + 1)
            list.At(i)->SizeLow |= childBit;
    for (int i = end - 1; i > cur; --i) {
        if (!FsIsDirectory(DiskPathOf(side, *list.At(i)).c_str())) {
            RemoveRow(side, list, i);
            --end;
        }
    }
    const std::string parentName = list.At(cur)->Name;
    const bool atRoot = parentName == ".\\.";
    std::string dir = DiskPathOf(side, *list.At(cur));
    if (dir.back() != '\\')
        dir += '\\';
    int added = 0, firstNew = -1, lastNew = -1;
    SearchRecord rec {};
    FsFindFirst((dir + "*.*").c_str(), 0x37, rec);
    // LastFileError ends the loop, so FsFindNext has to stay the last call in the body; the
    // subdirectory check must not come between it and the test.
    while (LastFileError == 0) {
        if ((rec.Attr & faDirectory) != 0 && (rec.Attr32 & 0x400) == 0 && std::strcmp(rec.Name, ".") != 0 &&
            std::strcmp(rec.Name, "..") != 0) {
            std::string name = atRoot ? std::string(rec.Name) : parentName + "\\" + rec.Name;
            if (LongNameMode == 0)
                name = kvwin::LowerText(name);
            // Names already in the branch are skipped without regard to case, so expanding again
            // adds just what is new.
            bool listed = false;
            for (int i = cur + 1; i < end && !listed; ++i)
                listed = strcasecmp(list.At(i)->Name.c_str(), name.c_str()) == 0;
            if (!listed) {
                DWORD mask = childMask;
                if (FsHasSubdirs((dir + rec.Name).c_str()))
                    mask |= 0x80000000u;
                // The sorted place among the direct children.
                int at = cur + 1;
                // Stops before the first direct child with a greater name and steps over deeper
                // rows, so a sibling's branch is not split. With rows a, a\x and c, a new b goes
                // between a\x and c.
                while (at < end) {
                    const tfileitem& e = *list.At(at);
                    if (TreeDepth(e) == level + 1 && CompareTextLower(e.Name.c_str(), name.c_str()) > 0)
                        break;
                    ++at;
                }
                // The line mask goes into the low size field and the depth into the time field,
                // where TreeDepth reads it.
                auto* entry = new tfileitem(name.c_str(), nullptr, mask, 0, DWORD(level + 1), -1, rec.Attr, 0, 0);
                if (!list.CollectionAtInsert(at, entry)) {
                    // The list did not take the entry, so it is still owned here, and no list box
                    // row may be added for it.
                    delete entry;
                } else {
                    InsertRow(side, at);
                    ++end;
                    ++added;
                    firstNew = firstNew < 0 ? at : std::min(firstNew, at);
                    lastNew = std::max(lastNew, at);
                }
            }
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    int lastChild = -1;
    for (int i = cur + 1; i < end; ++i)
        if (TreeDepth(*list.At(i)) == level + 1)
            lastChild = i;
    if (lastChild >= 0)
        list.At(lastChild)->SizeLow &= ~childBit;
    if (added > 0 && lastNew - PanelListTopIndex(side) >= st.VisibleRows) {
        // Scrolls so that the new rows show, or puts the opened row on top when they are too many.
        // With 20 visible rows and 5 new ones from row 30, the top becomes 30 + 5 - 20 + 1 = 16,
        // which shows rows 16 to 35.
        const int top = added > st.VisibleRows ? cur : std::min(firstNew + added - st.VisibleRows + 1, list.Count() - 1);
        PanelListSetTopIndex(side, std::max(0, top));
    }
    InvalidatePanelList(side, nullptr, false);
}

// Walks the path by growing prefixes: "a\b\c" looks for "a", "a\b" and "a\b\c". A prefix without a
// row is sought again after its parent has been opened. The walk ends early at a prefix that is no
// directory on disk, leaving the branches opened so far. With refresh, the last row's box is set
// anew from the disk, and its branch too if it is open.
void ExpandTreePath(PanelSide side, const std::string& relativePath, bool refresh)
{
    TPanelState& st = PanelState[side];
    if (!st.FileList)
        return;
    tfilecollection& list = *st.FileList;
    int found = -1;
    if (relativePath == ".\\.") {
        found = 0;
    } else {
        int previous = 0;
        size_t start = 0;
        while (start <= relativePath.size()) {
            size_t end = relativePath.find('\\', start);
            if (end == std::string::npos)
                end = relativePath.size();
            const std::string prefix = relativePath.substr(0, end);
            found = list.FindName(-1, prefix.c_str());
            std::string disk = st.Path;
            if (!disk.empty() && disk.back() != '\\')
                disk += '\\';
            if (!FsIsDirectory((disk + prefix).c_str()))
                return;
            if (found < 0 && previous >= 0) {
                // ExpandTreeEntry opens the caret row, so the caret has to move to the parent
                // first. For the first component that is row 0, the root.
                PanelListSetCaret(side, previous);
                ExpandTreeEntry(side);
                found = list.FindName(-1, prefix.c_str());
            }
            if (found < 0)
                return;
            previous = found;
            start = end + 1;
        }
    }
    if (refresh && found >= 0) {
        tfileitem& e = *list.At(found);
        if (FsHasSubdirs(DiskPathOf(side, e).c_str()))
            e.SizeLow |= 0x80000000u;
        else
            e.SizeLow &= ~0x80000000u;
        RECT r {};
        if (PanelListItemRect(side, found, r) >= 0)
            InvalidatePanelList(side, &r, false);
        // A deeper row directly below means that the branch is open; a closed one stays closed and
        // just gets its box updated.
        if (found + 1 < list.Count() && TreeDepth(*list.At(found + 1)) > TreeDepth(e)) {
            PanelListSetCaret(side, found);
            ExpandTreeEntry(side);
        }
    }
}

bool CollapseTreeEntry(PanelSide side)
{
    TPanelState& st = PanelState[side];
    if (!st.FileList)
        return false;
    tfilecollection& list = *st.FileList;
    const int cur = PanelListCaretIndex(side);
    if (cur < 0 || cur >= list.Count() - 1)
        return false;
    const int level = TreeDepth(*list.At(cur));
    // Redrawing is turned off after the early returns, so each path that disables it also enables
    // it again.
    PanelListSetRedraw(side, false);
    bool removed = false;
    // The index stays at cur + 1, as each removal moves the next row of the branch up into that
    // place.
    while (cur + 1 < list.Count() && TreeDepth(*list.At(cur + 1)) > level) {
        RemoveRow(side, list, cur + 1);
        removed = true;
    }
    // With its rows gone, bit 31 is what still tells that the entry can be expanded.
    if (removed)
        list.At(cur)->SizeLow |= 0x80000000u;
    PanelListSetRedraw(side, true);
    InvalidatePanelList(side, nullptr, false);
    return removed;
}

int TreeParentIndex(PanelSide side)
{
    const TPanelState& st = PanelState[side];
    if (!st.FileList)
        return -1;
    const tfilecollection& list = *st.FileList;
    const int cur = PanelListCaretIndex(side);
    if (cur <= 0 || cur >= list.Count())
        return -1;
    const int level = TreeDepth(*list.At(cur));
    for (int i = cur - 1; i >= 0; --i)
        if (TreeDepth(*list.At(i)) < level)
            return i;
    return -1;
}

int TreeExpanderHit(int index, int x)
{
    const PanelSide side = ActivePanel;
    TPanelState& st = PanelState[side];
    if (index < 0 || x < 0 || !st.FileList || index >= st.FileList->Count())
        return 0;
    const tfilecollection& list = *st.FileList;
    const tfileitem& e = *list.At(index);
    // Being expanded is not stored anywhere; it follows from a deeper row directly below.
    const bool expanded = index + 1 < list.Count() && TreeDepth(*list.At(index + 1)) > TreeDepth(e);
    if (!expanded && (e.SizeLow & 0x80000000u) == 0)
        return 0;
    const int h = static_cast<int>(SendMessage(ListOf(side), LB_GETITEMHEIGHT, 0, 0));
    const int d = TreeDepth(e);
    // The box is centred in the column of the row's depth. With a row height of 16 and depth 2 the
    // centre is 40 and half is 5, so x from 36 to 44 hits.
    const int centre = h * d + h / 2;
    const int half = std::min(6, h / 3);
    if (x == 32767 || (x > centre - half && x < centre + half))
        return expanded ? 2 : 1;
    return 0;
}
