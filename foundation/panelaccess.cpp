// The panel accessors.
#include "foundation/panelaccess.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "foundation/placehistory.h"
#include "foundation/drivebar.h"
#include "foundation/fileio.h"
#include "foundation/filelistbox.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/masks.h"
#include "foundation/startconfig.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"

// Index 0 is drive A. RememberKnownDrives fills the table and FindNewDrive compares the present
// drives with it.
bool KnownDrives[26] = {};

// ---- helpers ----

namespace {

constexpr size_t kPathRoom = 511;
// One buffer serves both panels and all getters that return const char*. The next such call
// overwrites the text, so a caller that needs two paths at once must copy the first.
char sharedPath[kPathRoom + 1];

// The mask keeps the index at 0 or 1 whatever value side has.
TPanelState& Panel(PanelSide side) { return PanelState[side & 1]; }

// A panel without a list window answers 0, so its count and its caret index both read 0. A caret
// index of 0 is therefore no proof that a row exists.
LRESULT SendList(PanelSide side, UINT msg, WPARAM w, LPARAM l)
{
    const HWND h = Panel(side).ListWindow;
    return h != 0 ? SendMessage(h, msg, w, l) : 0;
}

const char* Shared(const std::string& text)
{
    const size_t n = std::min(text.size(), kPathRoom);
    std::memcpy(sharedPath, text.data(), n);
    sharedPath[n] = '\0';
    return sharedPath;
}

bool IsLetterColon(const char* p)
{
    return p != nullptr && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// The work copy of a path cased for display as SetPanelPathEx and the prompt do it.
void CaseForDisplay(char* text)
{
    // Without Small83Names just a leading capital is lowered: "C:\Temp" becomes "c:\Temp".
    if (Small83Names)
        DisplayCasePath(text);
    else if (text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
}

// A component of DisplayCasePath: no blank, every character its own plain upper-case form, an
// 8.3 shape.
bool IsUpperShortComponent(const char* s, size_t n)
{
    // dot ends as the position of the last dot, or n without one. "README.TXT" gives 6 and 10 - 6
    // = 4, which fits, as the dot counts among the four; "INDEX.HTML" gives 10 - 5 = 5 and does
    // not.
    size_t dot = n;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == ' ' || (c >= 'a' && c <= 'z'))
            return false;
        if (c == '.')
            dot = i;
    }
    return dot <= 8 && n - dot <= 4;
}

// The drive of a combo entry: entries read "[-c-]", so the letter is the third character (an
// entry in another form gives its first).
char DriveEntryLetter(const std::string& entry)
{
    if (entry.size() > 2 && entry[0] == '[')
        return entry[2];
    return entry.empty() ? 0 : entry[0];
}

}  // namespace

// ---- list-window wrappers ----

int PanelListSelCount(PanelSide side) { return static_cast<int>(SendList(side, LB_GETSELCOUNT, 0, 0)); }
int PanelListCount(PanelSide side) { return static_cast<int>(SendList(side, LB_GETCOUNT, 0, 0)); }
int PanelListCaretIndex(PanelSide side) { return static_cast<int>(SendList(side, LB_GETCARETINDEX, 0, 0)); }
int GetCursorIndex(PanelSide side) { return PanelListCaretIndex(side); }

void PanelListSetCaret(PanelSide side, int index)
{
    SendList(side, LB_SETCARETINDEX, static_cast<WPARAM>(std::max(index, 0)), 0);
}

// The last parameter 1 lets the list stop scrolling once the row is partly visible;
// PanelListSetCaret passes 0 and brings it fully into view.
void PanelListSetCaretPartial(PanelSide side, int index)
{
    SendList(side, LB_SETCARETINDEX, static_cast<WPARAM>(std::max(index, 0)), 1);
}

int PanelListTopIndex(PanelSide side) { return static_cast<int>(SendList(side, LB_GETTOPINDEX, 0, 0)); }

void PanelListSetTopIndex(PanelSide side, int index)
{
    SendList(side, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(index, 0)), 0);
}

int PanelListDeleteItem(PanelSide side, int index)
{
    return static_cast<int>(SendList(side, LB_DELETESTRING, static_cast<WPARAM>(index), 0));
}

int PanelListSelItems(PanelSide side, int max, int* buffer)
{
    return static_cast<int>(SendList(side, LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

void PanelListReset(PanelSide side) { SendList(side, LB_RESETCONTENT, 0, 0); }

bool PanelListIsSelected(PanelSide side, int index)
{
    // LB_GETSEL answers -1 for a bad index, so a plain non-zero test would take that as selected.
    return SendList(side, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

// An entry counts as selected by its own flag or by the list box. The index must be valid, since
// the entry is read without a check.
bool PanelEntrySelected(PanelSide side, const tfilecollection& list, int index)
{
    return list.At(index)->Selected != 0 || PanelListIsSelected(side, index);
}

// LB_SETSEL takes an index of -1 as every row.
void PanelListSelect(PanelSide side, bool select, int index)
{
    SendList(side, LB_SETSEL, select ? 1 : 0, static_cast<LPARAM>(index));
}

// Indexes are 32-bit, so the range goes by LB_SELITEMRANGEEX, whose order of the two indexes
// says whether it selects. Equal indexes read as "select", so a range of one row goes by
// LB_SETSEL, which can clear it as well.
void PanelListSelectRange(PanelSide side, bool select, int first, int last)
{
    // Clamping keeps a negative bound from reaching LB_SETSEL as -1. For rows 2 to 5 selecting
    // sends (2, 5) and clearing sends (5, 2).
    first = std::max(first, 0);
    last = std::max(last, 0);
    if (first > last)
        std::swap(first, last);
    if (first == last)
        PanelListSelect(side, select, first);
    else if (select)
        SendList(side, LB_SELITEMRANGEEX, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
    else
        SendList(side, LB_SELITEMRANGEEX, static_cast<WPARAM>(last), static_cast<LPARAM>(first));
}

void PanelListSetRedraw(PanelSide side, bool on) { SendList(side, WM_SETREDRAW, on ? 1 : 0, 0); }

HWND FocusPanelList(PanelSide side) { return Panel(side).ListWindow != 0 ? SetFocus(Panel(side).ListWindow) : 0; }
HWND FocusActivePanel() { return FocusPanelList(ActivePanel); }

void FocusPanelListControl(PanelSide side)
{
    if (TMyListBox* list = Panel(side).Controls.List)
        list->SetFocus();
}

void InvalidatePanelList(PanelSide side, const RECT* rect, bool erase)
{
    if (Panel(side).ListWindow != 0)
        InvalidateRect(Panel(side).ListWindow, rect, erase);
}

void PanelListWindowRect(PanelSide side, RECT& rect)
{
    rect = RECT{};
    if (Panel(side).ListWindow != 0)
        GetWindowRect(Panel(side).ListWindow, &rect);
}

int PanelListItemAt(PanelSide side, POINT point)
{
    const int count = PanelListCount(side);
    RECT client{};
    if (Panel(side).ListWindow != 0)
        GetClientRect(Panel(side).ListWindow, &client);
    // The search starts at the top visible row and compares item rectangles, which are in client
    // coordinates, so point must be in them too.
    for (int i = std::max(PanelListTopIndex(side), 0); i < count; ++i) {
        RECT r;
        if (PanelListItemRect(side, i, r) == LB_ERR)
            return -1;
        if (PtInRect(r, point))
            return i;
        // The walk ends with the rows beyond the client area: below it in one column, right of
        // it in columns.
        if (r.top >= client.bottom || r.left >= client.right)
            break;
    }
    return -1;
}

int PanelListItemRect(PanelSide side, int index, RECT& rect)
{
    // SendList would answer 0 here, which a caller could not tell from success with rect left
    // unset.
    if (Panel(side).ListWindow == 0)
        return static_cast<int>(LB_ERR);
    return static_cast<int>(SendList(side, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)));
}

// ---- labels ----

void SetPathLabel(PanelSide side, const char* text)
{
    if (TControl* c = Panel(side).Controls.PathBar)
        c->SetCaption(text != nullptr ? text : "");
}

void GetPathLabel(PanelSide side, char* buffer, int room)
{
    if (room <= 0)
        return;
    buffer[0] = '\0';
    if (TControl* c = Panel(side).Controls.PathBar) {
        const std::string t = c->Caption();
        const size_t n = std::min(t.size(), static_cast<size_t>(room - 1));
        std::memcpy(buffer, t.data(), n);
        buffer[n] = '\0';
    }
}

void SetSizeLabel(PanelSide side, const char* text)
{
    if (TControl* c = Panel(side).Controls.StatusLine)
        c->SetCaption(text != nullptr ? text : "");
}

void SetInfoLabel(PanelSide side, const char* text)
{
    const std::string t = text != nullptr ? text : "";
    if (TControl* c = Panel(side).Controls.InfoLine)
        c->SetCaption(t);
    TDrivePanel* first = DriveBar(0);
    TDrivePanel* second = DriveBar(1);
    // With two drive bars each panel writes to its own. A single bar shows the active panel's text
    // alone, so a call for the other panel leaves it as it is.
    if (first != nullptr && second != nullptr)
        (side == RightPanel ? second : first)->SetInfoText(t);
    else if (first != nullptr && side == ActivePanel)
        first->SetInfoText(t);
    BYTE& mark = Panel(side).ResultListMark;
    // The info text also drives the result-list state: text 656 turns the mark on but keeps a
    // non-zero value already there, and any other text clears it. FollowMovedEntriesInResults
    // skips panels whose mark is 0.
    if (CompareTextLower(t.c_str(), LangStr(656)) == 0) {
        if (mark == 0)
            mark = 1;
    } else {
        mark = 0;
    }
}

bool IsValidItemIndex(int index, PanelSide side)
{
    const tfilecollection* list = Panel(side).FileList.get();
    return index >= 0 && list != nullptr && index < list->Count();
}

tfilecollection* PanelFileList(PanelSide side) { return Panel(side).FileList.get(); }

// ---- paths ----

const char* GetPanelFullPath(PanelSide side)
{
    char work[kPathRoom + 2];
    const std::string& p = Panel(side).Path;
    // One character less than the room leaves space for the separator. An empty path stays empty
    // and does not turn into a lone separator.
    const size_t n = std::min(p.size(), kPathRoom - 1);
    std::memcpy(work, p.data(), n);
    work[n] = '\0';
    if (work[0] != '\0')
        AddPathSeparator(work);
    return Shared(work);
}

const char* GetPanelPath(PanelSide side)
{
    std::string full = GetPanelFullPath(side);
    const tfilecollection* list = Panel(side).FileList.get();
    // ArchivePathLen is the length of the archive's own path, and one more character keeps the
    // separator after it. With length 8, "c:\a.zip\dir\" is cut to nine characters, "c:\a.zip\".
    const size_t cut = list != nullptr ? list->ArchivePathLen : 0;
    if (cut > 0 && full.size() > cut + 1)
        full.resize(cut + 1);
    return Shared(full);
}

std::string GetPanelArchiveFile(PanelSide side)
{
    std::string archive = GetPanelPath(side);
    while (!archive.empty() && archive.back() == '\\')
        archive.pop_back();
    return archive;
}

const char* GetPanelDir(PanelSide side)
{
    std::string path = GetPanelPath(side);
    const tfilecollection* list = Panel(side).FileList.get();
    // For an archive the answer is the folder that holds it: "c:\a.zip\" loses its last backslash
    // and is then cut after the one before, giving "c:\". Other panels get their path unchanged.
    if (list != nullptr && list->ArchivePathLen > 0 && !path.empty()) {
        path.pop_back();
        const size_t slash = path.rfind('\\');
        if (slash != std::string::npos)
            path.resize(slash + 1);
    }
    return Shared(path);
}

const char* GetPanelDirShort(PanelSide side)
{
    const std::string dir = GetPanelDir(side);
    char out[MAX_PATH] = {0};
    FsShortPathName(dir.c_str(), out);
    // If no short form comes back, the long path is used, so the result is empty only if even that
    // is.
    if (out[0] == '\0')
        std::strncpy(out, dir.c_str(), MAX_PATH - 2);
    AddBackslashBounded(out, MAX_PATH - 1);
    return Shared(out);
}

const char* GetPanelPathShort(PanelSide side)
{
    if (!LongNameMode)
        return GetPanelPath(side);
    const tfilecollection* list = Panel(side).FileList.get();
    if (list == nullptr || list->ArchivePathLen == 0)
        return GetPanelDirShort(side);
    // In an archive the result is the short folder plus the archive's short name and a backslash;
    // the folder inside the archive is left out. An archive that is not found yields the folder
    // alone.
    std::string archive = GetPanelPath(side);
    if (!archive.empty())
        archive.pop_back();
    std::string folder = GetPanelDirShort(side);
    SearchRecord rec{};
    FsFindFirst(archive.c_str(), faAnyFile & ~faVolumeID, rec);
    // The result is noted before FsFindClose, so closing the search cannot affect it.
    const bool found = LastFileError == 0;
    std::string name = found ? (rec.ShortName[0] != '\0' ? rec.ShortName : rec.Name) : "";
    FsFindClose(rec);
    if (found)
        folder += name + "\\";
    return Shared(folder);
}

// ---- entry names ----

std::string PanelEntryFullName(PanelSide side, const std::string& name)
{
    return EntryFullName(GetPanelPath(side), name);
}

void FollowMovedEntriesInResults()
{
    // The moves are taken once, before the loop, so both panels are renamed from the same set.
    const NamesAfterMoves moves(TakeMovedEntries());
    if (moves.Empty())
        return;
    for (PanelSide side : {LeftPanel, RightPanel}) {
        TPanelState& p = Panel(side);
        if (p.ResultListMark == 0 || !p.FileList)
            continue;
        bool changed = false;
        for (int i = 0; i < p.FileList->Count(); ++i) {
            tfileitem* item = p.FileList->At(i);
            // Only entries with a full name can be matched against the moves; the others are
            // passed over.
            if (!IsFullEntryName(item->Name))
                continue;
            const std::string now = moves.After(item->Name);
            if (now != item->Name) {
                item->SetName(now.c_str());
                changed = true;
            }
        }
        if (changed)
            InvalidatePanelList(side, nullptr, false);
    }
}


void SetPanelPathEx(PanelSide side, const char* path, bool addToHistory)
{
    TPanelState& p = Panel(side);
    // The copy is made before Path is assigned, so path may point into the panel's own Path or
    // into the shared buffer.
    const std::string text = path != nullptr ? std::string(path).substr(0, kPathRoom) : std::string();
    p.Path = text;
    char work[kPathRoom + 300];
    std::strcpy(work, text.c_str());
    if (!text.empty()) {
        const BYTE archiveLen = p.FileList ? p.FileList->ArchivePathLen : 0;
        // The history is given the path before the separator and the filter are appended to work.
        if (addToHistory)
            AddToDirHistory(side, work, archiveLen);
        // A slash as third character or at the end selects '/' as separator, otherwise it is a
        // backslash. "c:\temp" with the filter "*.txt" is shown as "c:\temp\*.txt", while Path
        // keeps the bare "c:\temp".
        const bool remote = (text.size() > 2 && text[2] == '/') || text.back() == '/';
        const char sep = remote ? '/' : '\\';
        // sep is a single character without a terminator, so the count of 1 is needed. work never
        // exceeds kPathRoom here, which keeps the subtraction for the filter from wrapping round.
        if (text.back() != sep && std::strlen(work) < kPathRoom)
            std::strncat(work, &sep, 1);
        std::strncat(work, p.FilterText.c_str(), kPathRoom - std::strlen(work));
    }
    CaseForDisplay(work);
    SetPathLabel(side, work);
    // Path is already set at this point. Paths that do not start with a letter and a colon leave
    // the remembered local path alone.
    if (IsLetterColon(text.c_str()))
        RememberLocalPath(side);
}

void SetPanelPath(PanelSide side, const char* path) { SetPanelPathEx(side, path, true); }
void SetPanelPathRaw(PanelSide side, const char* path) { SetPanelPathEx(side, path, false); }

// ---- kinds ----

bool PanelIsRemote(PanelSide side) { return IsConnectionPath(GetPanelPath(side)); }
// The remote tests go through GetPanelPath and so overwrite the shared path buffer, while the
// network-root tests read Path directly.
bool SourceIsRemote() { return PanelIsRemote(ActivePanel); }
bool TargetIsRemote() { return PanelIsRemote(OtherSide(ActivePanel)); }
bool PanelIsNetworkRoot(PanelSide side) { return IsTripleBackslashPath(Panel(side).Path.c_str()); }
bool TargetIsNetworkRoot() { return PanelIsNetworkRoot(OtherSide(ActivePanel)); }

// ---- display ----

void DisplayCasePath(char* path)
{
    if (path == nullptr || path[0] == '\0')
        return;
    // Without long names the whole path is lowered. Otherwise the case is changed by component:
    // "C:\WINDOWS\My Docs" becomes "c:\Windows\My Docs", since "My Docs" has small letters and a
    // blank.
    if (!LongNameMode) {
        AnsiLower(path);
        return;
    }
    for (int i = 0; i < 2 && path[i] != '\0'; ++i)
        path[i] = AsciiLowerChar(path[i]);
    size_t start = 0;
    const size_t len = std::strlen(path);
    while (start <= len) {
        size_t end = start;
        // AnsiNext steps over double-byte characters, so a trail byte equal to a backslash does
        // not end the component. The minimum of 1 keeps the loop moving if AnsiNext stays in
        // place.
        while (end < len && path[end] != '\\')
            end += static_cast<size_t>(std::max<std::ptrdiff_t>(AnsiNext(path + end) - (path + end), 1));
        // The drive part ("X:") is no component of its own.
        const bool drive = start == 0 && end == 2 && path[1] == ':';
        if (end > start + 1 && !drive && IsUpperShortComponent(path + start, end - start))
            for (size_t i = start + 1; i < end; ++i)
                path[i] = AsciiLowerChar(path[i]);
        start = end + 1;
    }
}

// bufferEnd points at the terminator of the text to extend, and room counts from there with the
// new terminator included. Outside tree view, or without a valid row, nothing is written, so the
// text must already be terminated.
void AppendTreeSelection(PanelSide side, char* bufferEnd, int room)
{
    const TPanelState& p = Panel(side);
    if (p.ViewMode != vmTree || !p.FileList || room <= 1)
        return;
    const int cursor = GetCursorIndex(side);
    if (cursor < 0 || cursor >= p.FileList->Count())
        return;
    const std::string& name = p.FileList->At(cursor)->Name;
    if (name == ".\\.")
        return;
    std::string add = name + "\\";
    add.resize(std::min(add.size(), static_cast<size_t>(room - 1)));
    std::memcpy(bufferEnd, add.c_str(), add.size() + 1);
}

void UpdateCmdLinePrompt()
{
    char text[kPathRoom + 300];
    std::strcpy(text, GetPanelDir(ActivePanel));
    const size_t len = std::strlen(text);
    AppendTreeSelection(ActivePanel, text + len, static_cast<int>(kPathRoom - len));
    std::string prompt;
    if (text[0] != '\0') {
        CaseForDisplay(text);
        const size_t n = std::strlen(text);
        // The closing backslash gives way to '>', except in a root of three characters: "c:\temp\"
        // becomes "c:\temp>", "c:\" becomes "c:\>". An empty path gives an empty prompt.
        if (text[n - 1] == '\\' && n > 3)
            text[n - 1] = '>';
        else
            std::strcat(text, ">");
        prompt = text;
    }
    if (TControl* c = Panel(ActivePanel).Controls.Prompt)
        c->SetCaption(prompt);
}

// ---- drive rules ----

bool IsDriveAllowed(char letter)
{
    const char up = AsciiUpperChar(letter);
    // An empty list allows everything, and so does any character other than a letter or a
    // backslash. The letter is raised before the search, so AllowedDrives must hold capitals.
    if (AllowedDrives.empty() || !((up >= 'A' && up <= 'Z') || up == '\\'))
        return true;
    return AllowedDrives.find(up) != std::string::npos;
}

void FilterDriveCombo(TComboBox* combo)
{
    if (combo == nullptr)
        return;
    // Going from the last entry down keeps the indexes still to be visited valid after a deletion.
    for (int i = combo->ItemCount() - 1; i >= 0; --i) {
        const char letter = DriveEntryLetter(combo->Item(i));
        if (letter != 0 && !IsDriveAllowed(letter))
            combo->DeleteItem(i);
    }
}

void RememberKnownDrives(TComboBox* combo)
{
    // The table is cleared before the null test, so a missing combo leaves no drive known.
    std::fill(std::begin(KnownDrives), std::end(KnownDrives), false);
    if (combo == nullptr)
        return;
    for (int i = 0; i < combo->ItemCount(); ++i) {
        const char c = AsciiUpperChar(DriveEntryLetter(combo->Item(i)));
        if (c >= 'A' && c <= 'Z')
            KnownDrives[c - 'A'] = true;
    }
}

// Answers the first drive in alphabetical order that exists, is allowed and is not in KnownDrives,
// or 0. It does not record the find, so the same drive is reported again until RememberKnownDrives
// runs.
char FindNewDrive()
{
    for (int i = 0; i < 26; ++i) {
        const char letter = static_cast<char>('A' + i);
        if (!KnownDrives[i] && FsDriveType(i) != 0 && IsDriveAllowed(letter))
            return letter;
    }
    return 0;
}

bool AutoRereadAllowed(const char* path)
{
    // An empty path counts as allowed. The drives in NoRereadDrives, paths starting with a digit
    // and triple-backslash paths are refused.
    if (path == nullptr || path[0] == '\0')
        return true;
    const char c = AsciiUpperChar(path[0]);
    if (NoRereadDrives.find(c) != std::string::npos || IsDigitChar(path[0]) || IsTripleBackslashPath(path))
        return false;
    return true;
}

bool IsCDDrive(char letter) { return CDDrives.find(AsciiUpperChar(letter)) != std::string::npos; }

bool IsArchivePanel(PanelSide side)
{
    const tfilecollection* list = PanelFileList(side);
    return list != nullptr && list->ArchivePathLen > 0;
}
