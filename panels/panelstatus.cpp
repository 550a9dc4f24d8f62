// The status line and the drive information line.
#include "panels/panelstatus.h"

#include <cctype>
#include <cstring>
#include <string>

#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/filelistbox.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/smallsvc.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "panels/paneldraw.h"
#include "platform/vcl/controls.h"
#include "platform/win16/kernelsvc.h"

bool StatusShowsEntry[2] = {false, false};

// ---- helpers ----

namespace {

// A size as the status and info lines write it.
std::string FooterSize(std::uint64_t size)
{
    char text[48];
    FormatFileSize64(size, text, SizeFooter);
    std::string s = text;
    if (SizeFooter == 0)
        s += std::string(" ") + LangStr(1450);
    return s;
}

// Fills the "%s" of a numbered text in order.
std::string FillText(const char* format, std::initializer_list<std::string> values)
{
    // With the values "1" and "2", "%s of %s" becomes "1 of 2"; with "1" alone it becomes "1 of
    // %s", as surplus placeholders and other percent signs are copied unchanged.
    std::string out;
    auto it = values.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's' && it != values.end()) {
            out += *it++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool ShowsCursorEntry(PanelSide side)
{
    const TPanelState& p = PanelState[side & 1];
    if (p.ViewMode == vmTree)
        return true;
    // In these cases the cursor entry is shown until something is selected; then the totals take
    // over. Tree view, handled above, ignores the selection.
    const bool cursorStyle = p.ViewMode == vmBrief || p.ResultListMark != 0 || LongInStatus ||
                             (p.FileList && p.FileList->NamesHavePaths);
    return cursorStyle && PanelListSelCount(side) <= 0;
}

// The volume label as the info line shows it.
std::string LabelText(const std::string& dir)
{
    char root[MAX_PATH] = {0};
    std::strncpy(root, dir.c_str(), MAX_PATH - 1);
    CutToRoot(root);
    char label[64] = {0};
    if (!FsGetVolumeLabel(root, label, sizeof label - 1) || label[0] == '\0')
        return LangStr(658);
    std::string s = label;
    // Just the last dot goes: "WORK.ONE" becomes "WORKONE".
    if (const size_t dot = s.rfind('.'); dot != std::string::npos)
        s.erase(dot, 1);
    // An all-capitals label is shown in small letters, "DATA" as "data", while "Data" stays as it
    // is.
    bool plainUpper = true;
    for (char c : s)
        if (c >= 'a' && c <= 'z')
            plainUpper = false;
    // A label with a lower-case letter outside a to z keeps its case.
    std::string lowered = s;
    AnsiLower(lowered.data());
    std::string upper = s;
    AnsiUpper(upper.data());
    if (plainUpper && upper == s)
        return lowered;
    return s;
}

}  // namespace

// ---- public ----

std::string PanelStatusText(PanelSide side)
{
    const TPanelState& p = PanelState[side & 1];
    if (!p.FileList)
        return {};
    const tfilecollection& list = *p.FileList;
    std::uint64_t selectedBytes = 0;
    int selectedFiles = 0, selectedDirs = 0, dirs = 0;
    // Directories are counted only up to the first file, so the count relies on the list having
    // its directories in front.
    bool counting = DirsInFooter;
    for (int i = 0; i < list.Count(); ++i) {
        const tfileitem* e = list.At(i);
        if (counting) {
            if (e->IsDirectory()) {
                // The parent entry in row 0 isn't a directory of this listing.
                if (!(i == 0 && e->Name == ".."))
                    ++dirs;
            } else {
                counting = false;
            }
        }
        if (!PanelListIsSelected(side, i))
            continue;
        // The directory count is still 0 when row 0 holds "..", so selecting that row isn't
        // counted. With "..", "a", "b", "x.txt" and a selection of "a" and "x.txt", the result is
        // 1 file, and 1 of 2 directories.
        if (!e->IsDirectory())
            ++selectedFiles;
        else if (dirs >= 1)
            ++selectedDirs;
        // This size value is left out of the sum; adding it would raise the total by nearly 4 GB
        // per entry.
        if (!(e->SizeLow == 0xFFFFFFFFu && e->SizeHigh == 0))
            selectedBytes += e->Size();
    }
    // FillText goes by position, so a translated text must keep this order: selected size, total
    // size, selected files, all files.
    std::string text = FillText(LangStr(1519), {FooterSize(selectedBytes), FooterSize(static_cast<std::uint64_t>(list.TotalSize)),
                                                std::to_string(selectedFiles), std::to_string(list.FileCount)});
    if (DirsInFooter && dirs > 0)
        text += FillText(LangStr(1522), {std::to_string(selectedDirs), std::to_string(dirs)});
    return text;
}

void UpdatePanelStatus(PanelSide side)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    StatusShowsEntry[side] = ShowsCursorEntry(side);
    if (StatusShowsEntry[side]) {
        PaintCaretEntryStatus(p.Controls.StatusLine, side);
    } else {
        const std::string text = PanelStatusText(side);
        if (TControl* status = p.Controls.StatusLine) {
            status->Invalidate();
            SetSizeLabel(side, text.c_str());
            // Makes the new totals appear at once instead of waiting for the next paint message.
            status->Update();
        }
    }
    p.SelectedCount = PanelListSelCount(side);
}

void PaintCaretEntryStatus(TControl* statusWindow, PanelSide side)
{
    side &= 1;
    const TPanelState& p = PanelState[side];
    const int caret = PanelListCaretIndex(side);
    if (statusWindow == nullptr || !IsValidItemIndex(caret, side))
        return;
    // Outside a paint the status line is asked to paint itself; its paint comes back here.
    TCanvas& canvas = statusWindow->Canvas();
    if (canvas.Painter() == nullptr) {
        // Removes the totals left by the other status mode.
        statusWindow->SetCaption("");
        statusWindow->Invalidate();
    } else {
        // One pixel on each side is left out of the fill and the clipping, so the edge there isn't
        // painted over.
        TRect r = Rect(1, 1, statusWindow->Width() - 1, statusWindow->Height() - 1);
        canvas.Brush.Color = clBtnFace;
        canvas.FillRect(r);
        canvas.SetClipRect(&r);
        // The entry goes through the panel's item drawing routine, with ODT_STATUSLINE telling it
        // that the target is the status line.
        DRAWITEMSTRUCT d;
        d.CtlType = ODT_STATUSLINE;
        d.CtlID = p.Controls.List != nullptr ? static_cast<UINT>(p.Controls.List->Tag) : 0;
        d.itemID = static_cast<UINT>(caret);
        d.itemAction = 0;
        d.itemState = 0;
        d.hDC = canvas.Handle();
        d.rcItem = r;
        DrawPanelItem(p.ListWindow, d, true);
        // Lifts the clipping, so later drawing on this canvas isn't confined to the inset.
        canvas.SetClipRect(nullptr);
    }
    if (p.ViewMode == vmTree)
        UpdateCmdLinePrompt();
}

void UpdateDriveInfoLine(PanelSide side)
{
    side &= 1;
    const std::string dir = GetPanelDir(side);
    if (dir.empty())
        return;
    std::string text;
    if (IsConnectionPath(dir.c_str())) {
        // The drive digit is the slot: "3:" gives 3.
        const int slot = dir[0] - '0';
        const TConnectionServices& connections = ConnectionServices();
        text = (connections.slotUrlScheme ? connections.slotUrlScheme(slot) : std::string("ftp://")) +
               (connections.slotHostName ? connections.slotHostName(slot) : std::string());
    } else {
        const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
        text = "[" + LabelText(dir) + "]  ";
        std::int64_t freeBytes = 0, totalBytes = 0;
        std::string spaceOf = dir;
        // Without NT the root is asked, "c:\" for "c:\work\"; with NT the folder itself, less its
        // trailing backslash, "c:\work".
        if (!IsWinNT)
            spaceOf = dir.substr(0, 3);
        else if (spaceOf.size() > 3 && spaceOf.back() == '\\')
            spaceOf.pop_back();
        if (!FsDiskSpace(spaceOf.c_str(), freeBytes, totalBytes))
            freeBytes = totalBytes = 0;
        // After a failed query, or with no free bytes, the label stands alone.
        if (freeBytes > 0)
            text += FooterSize(static_cast<std::uint64_t>(freeBytes)) + LangStr(1520) +
                    FooterSize(static_cast<std::uint64_t>(totalBytes)) + LangStr(1521);
        // If no cursor was set before, the arrow ends the wait cursor.
        SetCursor(old != 0 ? old : LoadCursor(0, IDC_ARROW));
    }
    SetInfoLabel(side, text.c_str());
}
