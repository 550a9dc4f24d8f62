/*
 * Turns the active panel's selection into a delete run. DeleteFiles settles the trash and question
 * settings, makes sure something is selected, asks, disables the main window and gathers the
 * marked rows, which RunDeleteLoop then works through with a DeleteEntryReport for the panel side.
 * One cursor index travels through the run: the report lowers it as rows above it go, and
 * FinishDelete sets the caret from it. FinishDelete must follow the loop, because the gathered
 * entries point into the list from which it may free items.
 */
#include "panels/deletefront.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/windowprogress.h"
#include "foundation/selection.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "panels/deletecmd.h"
#include "panels/dirsize.h"
#include "panels/dragdrop.h"
#include "foundation/extmsg.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "panels/panelstatus.h"
#include "platform/dos/doskernel.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

// ---- file-local helpers ----

namespace {

WPARAM SideBit(PanelSide side) { return side == LeftPanel ? RereadLeft : RereadRight; }

bool IsDirectoryEntry(const tfileitem* entry) { return (entry->Attr & 0x10) != 0; }

// What the question names: the entry's name, or in the tree view (whose names are paths below
// the root) the folder's full path as the panel shows it.
std::string NameInQuestion(PanelSide side, const tfileitem* entry)
{
    if (PanelState[side].ViewMode != vmTree)
        return entry->Name;
    return ShownPathOf(GetPanelPath(side), entry->Name);
}

// One selected entry gets its own question, text 7 for a directory and 6 for a file. Otherwise
// text 8 gives the count and up to five names follow.
std::string ConfirmationText(PanelSide side, tfilecollection* list, int count)
{
    char buffer[600];
    std::vector<int> selected;
    // The row index is used on both the collection and the panel's list, so the shorter of the two
    // ends the loop.
    for (int i = 0; i < list->Count() && i < PanelListCount(side); ++i)
        if (PanelListIsSelected(side, i) && list->At(i)->Name != "..")
            selected.push_back(i);
    if (count == 1 && !selected.empty()) {
        const tfileitem* entry = list->At(selected.front());
        std::snprintf(buffer, sizeof buffer, LangStr(IsDirectoryEntry(entry) ? 7 : 6),
                      NameInQuestion(side, entry).c_str());
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, LangStr(8), count);
    std::string text = buffer;
    for (size_t n = 0; n < selected.size() && n < 5; ++n) {
        const std::string line = "\r\n" + NameInQuestion(side, list->At(selected[n]));
        // The first name that would take the text past 250 bytes ends the listing: at 200 bytes, a
        // line of 60 including its line break is left out, and no shorter name after it is tried.
        if (text.size() + line.size() > 250)
            break;
        text += line;
    }
    if (selected.size() > 5)
        text += "\r\n...";
    return text;
}

// The panel's side of the delete loop: with no percent bar the entry being deleted is shown;
// a done entry is deselected, and the cursor keeps its entry when one above it is gone.
class DeleteEntryReport : public EntryReport {
public:
    DeleteEntryReport(PanelSide side, BYTE viewMode, int visibleRows, bool showEach, int& cursorIndex)
        : side_(side), viewMode_(viewMode), visibleRows_(visibleRows), showEach_(showEach), cursorIndex_(cursorIndex)
    {
    }
    void Starting(int i) override
    {
        if (!showEach_ || i < 0)
            return;
        // Scrolls only when the row is out of view: with top row 10 and 20 visible rows, row 29
        // leaves the list alone, while row 30 becomes the new top.
        if (viewMode_ == vmFull && visibleRows_ > 0) {
            const int top = PanelListTopIndex(side_);
            if (i < top || i >= top + visibleRows_)
                PanelListSetTopIndex(side_, i);
        }
        PanelListSetCaret(side_, i);
        InvalidatePanelList(side_, nullptr, false);
    }
    void Done(int i, bool removed) override
    {
        if (removed && i < cursorIndex_)
            --cursorIndex_;
        PanelListSelect(side_, false, i);
    }

private:
    PanelSide side_;
    BYTE viewMode_;
    int visibleRows_;
    bool showEach_;
    // Refers to the caller's variable, which must outlive the report and holds the adjusted
    // position once the loop is over.
    int& cursorIndex_;
};

}  // namespace

// ---- the unit's public functions ----

DWORD CountFilesToDelete(PanelSide side, tfilecollection* list)
{
    // A directory adds only the files below it, not itself: two files and a directory holding ten
    // give 12. Empty directories alone give 0, as does a null list.
    DWORD total = 0;
    const std::string dir = PathWithBackslash(GetPanelPath(side));
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
        if (!PanelListIsSelected(side, i) || list->At(i)->Name == "..")
            continue;
        if (!IsDirectoryEntry(list->At(i))) {
            ++total;
            continue;
        }
        total += CountFilesBelow(EntryFullName(dir, list->At(i)->Name).c_str());
    }
    return total;
}

void DropDeletedResultEntries(int& cursorIndex)
{
    const PanelSide side = ActivePanel;
    tfilecollection* list = PanelFileList(side);
    if (PanelState[side].ResultListMark == 0 || list == nullptr)
        return;
    RestoreSelection(side);
    PanelListSetRedraw(side, false);
    const int caret = PanelListCaretIndex(side);
    const std::string base = PathWithBackslash(GetPanelPath(side));
    // Going from the end keeps the indexes of the rows still to visit valid while rows are
    // removed. The caret row is tested even when it is not selected.
    for (int i = std::min(list->Count(), PanelListCount(side)) - 1; i >= 0; --i) {
        if (!PanelListIsSelected(side, i) && i != caret)
            continue;
        std::string path = EntryFullName(base, list->At(i)->Name);
        while (path.size() > 3 && path.back() == '\\')
            path.pop_back();
        // Zero attributes alone do not prove a file gone, since an existing file can have none
        // set; the entry is dropped only when an error is recorded as well.
        if (FsGetAttr(path.c_str()) != 0 || FsIsDirectory(path.c_str()) || LastFileError == 0)
            continue;
        // The row and the collection item go together, or later indexes would name different
        // entries in the two.
        PanelListDeleteItem(side, i);
        list->AtFree(i);
        if (i < cursorIndex)
            --cursorIndex;
    }
    PanelListSelect(side, false, -1);
    PanelListSetRedraw(side, true);
    InvalidatePanelList(side, nullptr, true);
}

void FinishDelete(HWND main, HWND& progress, WPARAM panels, int cursorIndex)
{
    ApplyQueuedTreeChanges();
    SetMouseCursor(IDC_ARROW);
    DropDeletedResultEntries(cursorIndex);
    // The main window is enabled before the progress window closes, so that it can take the
    // activation back.
    if (main != 0)
        EnableWindow(main, TRUE);
    CloseProgressWindow(progress);
    const int last = PanelListCount(ActivePanel) - 1;
    // Keeps the caret within the rows left: index 9 with 8 rows becomes 7, and an empty list gives
    // 0.
    PanelListSetCaret(ActivePanel, std::min(cursorIndex, std::max(last, 0)));
    if (main != 0 && panels != 0)
        PostMessage(main, WM_REREADPANELS, panels, 0);
}

namespace {

// [Configuration] UseTrash, turned round for this run by Shift (a key or a click) or, for a drop
// on the delete button, by the right button that made the drag.
bool TrashForThisRun(bool fromMouse)
{
    const bool turned = fromMouse ? LastDragRightButton : kvwin::KeyHeld(VK_SHIFT);
    // Shift or the right button reverses the setting either way: trash on becomes a real delete,
    // trash off becomes the trash.
    return UseTrash != turned;
}

}  // namespace

void DeleteFiles(HWND main, tfilecollection* list, BYTE viewActive, BYTE viewOther, int visibleRows, bool fromMouse)
{
    SetErrorMode(0x8001);
    const PanelSide side = ActivePanel;
    if (list == nullptr)
        list = PanelFileList(side);
    bool recycle = TrashForThisRun(fromMouse);
    const std::string panelPath = GetPanelPath(side);
    // On removable (2) and network (4) drives the trash is off whatever the setting or Shift says.
    // The drive number counts from A as 0, so D: is 3. A path without a drive letter skips this
    // test.
    if (panelPath.size() >= 2 && panelPath[1] == ':') {
        const UINT type = GetDriveType(std::toupper(static_cast<unsigned char>(panelPath[0])) - 'A');
        if (type == 2 || type == 4)
            recycle = false;
    }
    RunStart start;
    // A question is dropped only when its key is 0; a missing key reads as 1 and keeps it.
    start.readOnlyNoAsk = GetPrivateProfileInt("Confirmation", "OverwriteReadonly", 1, SettingsFilePath) == 0;
    start.hidSysNoAsk = GetPrivateProfileInt("Confirmation", "OverwriteHidSys", 1, SettingsFilePath) == 0;
    start.deleteDirsNoAsk = GetPrivateProfileInt("Confirmation", "deleteDirs", 1, SettingsFilePath) == 0;
    // This may select the cursor entry for the run, so each later exit undoes that selection; a
    // negative count leaves at once.
    const int count = SelectCursorEntryIfNone(main, side, list);
    if (count < 0)
        return;
    // The folder itself (the tree view's root entry, ".") and a drive's root are never deleted:
    // the user hears which folder before any question.
    if (RefuseGuardedSelection(main, side, list, panelPath)) {
        UndoCursorEntrySelection(side);
        return;
    }
    const bool ask = !(fromMouse && GetPrivateProfileInt("Confirmation", "MouseActions", 1, SettingsFilePath) == 0);
    if (ask) {
        const std::string text = ConfirmationText(side, list, count);
        if (MessageBox(main, text.c_str(), kApplicationTitle, MB_ICONQUESTION | MB_YESNOCANCEL) != IDYES) {
            UndoCursorEntrySelection(side);
            return;
        }
    }
    SetMouseCursor(IDC_WAIT);
    HWND progress = OpenFileProgress(true);
    if (main != 0)
        EnableWindow(main, FALSE);
    SetWindowText(progress, LangStr(666));
    const DWORD total = CountMarked ? CountFilesToDelete(side, list) : 0;
    int cursorIndex = PanelListCaretIndex(side);
    const std::string base = PathWithBackslash(panelPath);
    // The rows are gathered before the loop starts, because the report deselects entries as they
    // are done. The pointers stay owned by the list.
    std::vector<LoopEntry> entries;
    for (int i = 0; i < list->Count() && i < PanelListCount(side); ++i)
        if (PanelListIsSelected(side, i) && list->At(i)->Name != "..")
            entries.push_back({i, list->At(i)});
    WindowProgress shown(progress);
    EngineRun run(shown, start);
    // With a total of 0, from counting turned off or no files found, there is no percentage to
    // show, so the report moves the caret to each entry instead.
    DeleteEntryReport report(side, viewActive, visibleRows, total == 0, cursorIndex);
    const bool endedEarly = !RunDeleteLoop(run, base, entries, recycle, total, report);
    const PanelSide other = OtherSide(side);
    const std::string otherPath = GetPanelPath(other);
    WPARAM panels = SideBit(side);
    // Both panels are re-read after an early end, when the other panel is a tree, or when its path
    // contains this one in any letter case, as c:\work\old contains C:\Work. Failing that, another
    // panel on the same drive only has its drive information updated.
    if (endedEarly || kvwin::LowerText(otherPath).find(kvwin::LowerText(panelPath)) != std::string::npos || viewOther == vmTree)
        panels = RereadBoth;
    else if (!otherPath.empty() && !panelPath.empty() && std::tolower(otherPath[0]) == std::tolower(panelPath[0]) &&
             main != 0)
        PostMessage(main, WM_UPDATEDRIVEINFO, other == LeftPanel ? 1 : 0, 0);
    // The caret index may be negative when no row has the caret, so it is raised to 0 here.
    FinishDelete(main, progress, panels, std::max(cursorIndex, 0));
    UndoCursorEntrySelection(side);
}
