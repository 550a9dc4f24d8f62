/*
 * Compares the two panels' file lists entry by entry and turns the result into a selection on each
 * side. CompareDirectories only selects, while MarkNewerHideSame also takes identical pairs out of
 * both lists; they share the same name and time tests. Each handles the active side first, then
 * the other, and shows a message when neither side had anything to select. An entry's match is
 * found by scanning the other list, so neither list needs to be sorted. A side's redrawing is off
 * while its rows change and comes back on through RefreshList.
 */
#include "panels/comparedirs.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "foundation/datetime.h"
#include "foundation/langunit.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "panels/panelstatus.h"
#include "platform/win16/messages.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/msgbox.h"

namespace {

// Whether the panel is shown with the compare results as they are (the second run of 534 adds
// the rows of the active side again).
std::string ShortName(const tfileitem& e)
{
    const size_t slash = e.Name.rfind('\\');
    return slash == std::string::npos ? e.Name : e.Name.substr(slash + 1);
}

WORD TimeWord(DWORD t)
{
    // The hour sits in the bits from 11 up, so 24:00:00 is 24 << 11 = 0xC000; it becomes 0, and
    // the date word stays as it is.
    const WORD w = static_cast<WORD>(t & 0xFFFF);
    return w == 0xC000 ? 0 : w;
}

bool SameSize(const tfileitem& a, const tfileitem& b) { return a.Size() == b.Size(); }

// Both panels show the same directory: the user may go on (true) or stop.
bool SameDirectoryGuard(HWND owner)
{
    if (PanelState[0].Path != PanelState[1].Path)
        return true;
    return MessageBox(owner, LangStr(1535), GetPanelPath(ActivePanel),
                      MB_ICONERROR | MB_OKCANCEL) != IDCANCEL;
}

void NothingDiffers(HWND owner)
{
    MessageBeep(MB_ICONINFORMATION);
    MessageBox(owner, LangStr(117), kApplicationTitle, MB_ICONINFORMATION);
}

// Ends the redraw stop that the caller began; leaving a run without it would keep the list frozen.
void RefreshList(PanelSide side)
{
    PanelListSetRedraw(side, true);
    InvalidatePanelList(side, nullptr, true);
    UpdatePanelStatus(side);
}

}  // namespace

bool CompareNamesMatch(const tfileitem& a, const tfileitem& b)
{
    char ea[300] = {}, eb[300] = {};
    a.GetExtension(ea, 259);
    b.GetExtension(eb, 259);
    if (strcasecmp(ea, eb) != 0)
        return false;
    return strcasecmp(ShortName(a).c_str(), ShortName(b).c_str()) == 0;
}

int CompareEntryTimes(const tfileitem& a, const tfileitem& b)
{
    return CompareFileTimesCfg(static_cast<WORD>(a.Time >> 16), TimeWord(a.Time),
                               static_cast<WORD>(b.Time >> 16), TimeWord(b.Time));
}

int CompareSelectSide(PanelSide side, bool withDirectories)
{
    tfilecollection* mine = PanelFileList(side);
    tfilecollection* other = PanelFileList(OtherSide(side));
    const int caret = PanelListCaretIndex(side);
    const int top = PanelListTopIndex(side);
    PanelListSetRedraw(side, false);
    const int count = mine != nullptr ? mine->Count() : 0;
    // An empty list would give the range 0 to -1, so clearing the old selection is left out there.
    if (count > 0)
        PanelListSelectRange(side, false, 0, count - 1);
    int selected = 0;
    for (int i = 0; i < count; ++i) {
        const tfileitem& a = *mine->At(i);
        if (a.IsDirectory() && !withDirectories)
            continue;
        // The parent entry is nothing to copy, and would be selected whenever the other side has
        // none, as in a root.
        if (a.IsDirectory() && a.Name == "..")
            continue;
        bool counterpart = false;
        for (int j = 0; other != nullptr && j < other->Count() && !counterpart; ++j) {
            const tfileitem& b = *other->At(j);
            if (b.IsDirectory() != a.IsDirectory() || !CompareNamesMatch(a, b))
                continue;
            // Directories match by name alone; their times and sizes play no part.
            if (a.IsDirectory())
                counterpart = true;
            else {
                // A file is covered by a newer match, or by one of equal time and size. With equal
                // times but 10 bytes here and 20 there, it is selected on both sides.
                const int t = CompareEntryTimes(a, b);
                counterpart = t < 0 || (t == 0 && SameSize(a, b));
            }
        }
        if (!counterpart) {
            PanelListSelect(side, true, i);
            ++selected;
        }
    }
    PanelListSetTopIndex(side, top);
    PanelListSetCaret(side, caret);
    RefreshList(side);
    PanelListSetCaret(side, caret);
    return selected;
}

int HideSameMarkSide(PanelSide side)
{
    tfilecollection* mine = PanelFileList(side);
    tfilecollection* other = PanelFileList(OtherSide(side));
    PanelListSetRedraw(side, false);
    int marked = 0;
    for (int i = 0; mine != nullptr && i < mine->Count(); ++i) {
        tfileitem& a = *mine->At(i);
        if (a.IsDirectory())
            continue;
        // The scan goes on past a match that is neither newer nor identical, since names differing
        // only in case can give several matches. The first newer or identical one decides.
        int identical = -1;
        bool older = false;
        for (int j = 0; other != nullptr && j < other->Count(); ++j) {
            const tfileitem& b = *other->At(j);
            if (b.IsDirectory() || !CompareNamesMatch(a, b))
                continue;
            const int t = CompareEntryTimes(a, b);
            if (t < 0) {
                older = true;
                break;
            }
            if (t == 0 && SameSize(a, b)) {
                identical = j;
                break;
            }
        }
        // Both halves of the pair go, so the second run no longer meets them. The reference a must
        // not be used after AtFree, and --i makes the loop visit the entry that moved into this
        // index.
        if (identical >= 0) {
            mine->AtFree(i);
            other->AtFree(identical);
            --i;
        } else if (older) {
            a.SetAttr(static_cast<BYTE>(a.GetAttr() & ~0x80));
        } else {
            // Bit 0x80 serves as a temporary mark on the entry itself, because later removals
            // shift the indexes. It is cleared again once the row is selected.
            a.SetAttr(static_cast<BYTE>(a.GetAttr() | 0x80));
            ++marked;
        }
    }
    const HWND list = PanelState[side].ListWindow;
    // One empty row per remaining entry, all added before the selection below, which needs row i
    // to exist.
    for (int i = 0; mine != nullptr && i < mine->Count(); ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
    for (int i = 0; mine != nullptr && i < mine->Count(); ++i) {
        tfileitem& a = *mine->At(i);
        if ((a.GetAttr() & 0x80) != 0) {
            PanelListSelect(side, true, i);
            a.SetAttr(static_cast<BYTE>(a.GetAttr() & ~0x80));
        }
    }
    PanelListSetCaret(side, 0);
    RefreshList(side);
    return marked;
}

void CompareDirectories(HWND mainWindow, bool withDirectories)
{
    if (!SameDirectoryGuard(mainWindow))
        return;
    const int a = CompareSelectSide(ActivePanel, withDirectories);
    const int b = CompareSelectSide(OtherSide(ActivePanel), withDirectories);
    if (a == 0 && b == 0)
        NothingDiffers(mainWindow);
    FocusActivePanel();
}

void MarkNewerHideSame(HWND mainWindow, std::int32_t& leftCheck, std::int32_t& rightCheck)
{
    if (!SameDirectoryGuard(mainWindow))
        return;
    // A check of 0 has that panel read again first. SendMessage returns only when this is handled,
    // so the comparison sees the new list.
    if (leftCheck == 0)
        SendMessage(mainWindow, WM_REREADPANELS, 1, 0);
    if (rightCheck == 0)
        SendMessage(mainWindow, WM_REREADPANELS, 2, 0);
    for (PanelSide s : {PanelSide(1), PanelSide(0)}) {
        PanelListSetRedraw(s, false);
        PanelListReset(s);
    }
    // The lists are about to lose entries, so the checks go back to 0 and the next run with them
    // reads both panels again.
    leftCheck = 0;
    rightCheck = 0;
    const int a = HideSameMarkSide(ActivePanel);
    const int b = HideSameMarkSide(OtherSide(ActivePanel));
    // The second run may have removed entries of the active side after its rows were added.
    tfilecollection* active = PanelFileList(ActivePanel);
    const int want = active != nullptr ? active->Count() : 0;
    // Stops on a failed delete, as the count would then never fall and the loop would not end.
    while (PanelListCount(ActivePanel) > want)
        if (PanelListDeleteItem(ActivePanel, 0) < 0)
            break;
    for (PanelSide s : {PanelSide(1), PanelSide(0)}) {
        std::string label = LangStr(23);
        std::string full = GetPanelFullPath(s);
        for (char& c : full)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Keeps the label within 511 characters; the second cut is still needed because the prefix
        // and the filter add to the path.
        if (full.size() > 510)
            full.resize(510);
        label += full;
        if (label.empty() || label.back() != '\\')
            label += '\\';
        label += PanelState[s].FilterText;
        if (label.size() > 511)
            label.resize(511);
        SetPathLabel(s, label.c_str());
    }
    if (a == 0 && b == 0)
        NothingDiffers(mainWindow);
    FocusActivePanel();
}
