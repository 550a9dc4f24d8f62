// The directory hotlist and the directory history popups.
#include "mainwin/hotlist.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config/usermenudlg.h"
#include "foundation/commandentry.h"
#include "mainwin/dirhistory.h"
#include "foundation/general.h"
#include "foundation/inputdlg2.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainprocs.h"
#include "mainwin/maintimer.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "config/usercmd.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "panels/panelread.h"
#include "panels/treeview.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "remote/ftpconnect.h"

DWORD DirMenuTrackTime = 0;

// ---- constants ----

namespace {

constexpr const char* kSection = "DirMenu";
// The [DirMenu] entries read (the menu keys are numbered from 1 without gaps).
constexpr int kMostEntries = 199;
constexpr int kDeepestSubmenu = 9;
// The places the history menu shows.
constexpr int kHistoryItems = 26;
constexpr WORD kMenuKeyText = 1056, kCmdKeyText = 1057, kPathKeyText = 1059;

// ---- helpers ----

// The side a menu tracked without an answer was shown for (its choice comes as WM_COMMAND).
PanelSide menuSide = LeftPanel;

void ResetHotlistUnit()
{
    menuSide = LeftPanel;
    DirMenuTrackTime = 0;
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetHotlistUnit);

// A [DirMenu] key name: the numbered text (for example "menu%i") with the entry number.
std::string KeyName(WORD textNumber, int index)
{
    const EntryKey key = textNumber == kMenuKeyText ? EntryKey::Menu
                         : textNumber == kCmdKeyText ? EntryKey::Cmd
                                                     : EntryKey::Path;
    return EntryKeyName(key, index);
}

std::string ReadKey(WORD textNumber, int index)
{
    char value[MAX_PATH] = "";
    GetPrivateProfileString(kSection, KeyName(textNumber, index).c_str(), "", value, sizeof value, SettingsFilePath);
    return value;
}

void WriteKey(WORD textNumber, int index, const char* value)
{
    WritePrivateProfileString(kSection, KeyName(textNumber, index).c_str(), value, SettingsFilePath);
}

// The folder a hotlist command names, as it is compared with a panel's place: the text after
// "cd ", without a file mask in its last component, else with a path separator added. Empty for
// a command of 3 characters or less.
std::string HotlistFolderOf(const std::string& command)
{
    if (command.size() <= 3)
        return {};
    char folder[MAX_PATH + 2];
    std::strncpy(folder, command.c_str() + 3, MAX_PATH - 1);
    folder[MAX_PATH - 1] = '\0';
    const char* lastSep = std::max(std::strrchr(folder, '\\'), std::strrchr(folder, '/'));
    const char* last = lastSep != nullptr ? lastSep + 1 : folder;
    if (std::strpbrk(last, "*?") != nullptr)
        folder[last - folder] = '\0';
    else
        AddPathSeparator(folder);
    return folder;
}

// The entry (from 1) whose command names url; 0 when none. count gets the number of entries.
int FindHotlistEntry(const std::string& url, int& count)
{
    int match = 0;
    count = 0;
    for (int i = 1; i < kMostEntries; ++i) {
        if (ReadKey(kMenuKeyText, i).empty())
            break;
        count = i;
        if (match == 0) {
            const std::string folder = HotlistFolderOf(ReadKey(kCmdKeyText, i));
            if (!folder.empty() && CompareTextLower(folder.c_str(), url.c_str()) == 0)
                match = i;
        }
    }
    return match;
}

// Tracks a popup of the two menus. On the 32-bit systems the routine gets the choice; on
// Windows 3.x the choice arrives as WM_COMMAND (PopupMenuActive tells the handler), and a
// WM_COMMAND 0 after it clears the flag when nothing was chosen.
UINT TrackDirMenu(HWND window, PanelSide side, const std::vector<kvwin::TrackItem>& items, int x, int y)
{
    DirMenuTrackTime = GetTickCount();
    if (IsWin95Family || IsWinNT)
        return kvwin::TrackPopup(items, x, y, TPM_RIGHTBUTTON | TPM_RETURNCMD, window);
    menuSide = side;
    PopupMenuActive = 1;
    if (kvwin::TrackPopup(items, x, y, TPM_RIGHTBUTTON, window) != 0)
        PostMessage(window, WM_COMMAND, 0, 0);
    else
        PopupMenuActive = 0;
    return 0;
}

void RunHotlistChoice(HWND window, PanelSide side, UINT id)
{
    if (id == kHotlistAddId) {
        AddToHotlist(window, side);
        return;
    }
    if (id == kHotlistConfigureId) {
        // The hotlist menu is built anew each time it opens: nothing to rebuild after OK.
        EditDirMenu(window);
        return;
    }
    if (side != ActivePanel)
        FocusPanelList(side);
    // A menu choice is a click: the entry's parameters stay as they are. A "cd" entry only
    // changes the panels' folders.
    RunUserMenuEntry(window, static_cast<int>(id - kHotlistConfigureId), true, SettingsFilePath, kSection);
}

void RunHistoryChoice(HWND window, PanelSide side, UINT id)
{
    FocusPanelList(side);
    GoToDirHistory(window, side, static_cast<int>(id - kHistoryFirstId));
}

// A side's history is shown by the other side's menu while it shows the tree of the other's
// drive.
PanelSide HistoryMenuSide(PanelSide side)
{
    const PanelSide other = OtherSide(side);
    if (PanelState[side].ViewMode == vmTree && PanelState[other].ViewMode != vmTree)
        return other;
    return side;
}

}  // namespace

// ---- public ----

// Timer 10: the history of the path bar the mouse is still held in.
void PathBarHoldTimer(HWND window)
{
    KillTimer(window, 10);
    if (Korvane == nullptr)
        return;
    Korvane->SetTimerRunning(10, false);
    POINT mouse{};
    GetCursorPos(&mouse);
    for (PanelSide side : {LeftPanel, RightPanel}) {
        const TControl* bar = Korvane->PathOf(side);
        if (bar == nullptr || !bar->Visible())
            continue;
        const TPoint origin = bar->ClientToScreen(TPoint{0, 0});
        if (mouse.x >= origin.x && mouse.x < origin.x + bar->Width() && mouse.y >= origin.y &&
            mouse.y < origin.y + bar->Height()) {
            ShowDirHistoryMenu(window, side, mouse.x, mouse.y);
            return;
        }
    }
}

std::string DoubleAmpersands(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (out.size() >= 259)
            break;
        out += c;
        if (c == '&' && out.size() < 259)
            out += '&';
    }
    return out;
}

std::string PanelPlaceUrl(PanelSide side)
{
    side &= 1;
    if (PanelIsRemote(side))
        return ConnectionUrlOfPath(GetPanelPath(side)).substr(0, MAX_PATH - 1);
    char path[MAX_PATH + 2];
    std::strncpy(path, GetPanelPath(side), MAX_PATH - 1);
    path[MAX_PATH - 1] = '\0';
    if (path[0] != '\0')
        AddBackslashBounded(path, MAX_PATH - 1);
    return path;
}

void MoveHotlistKey(WORD keyText, int to, int from)
{
    const std::string value = ReadKey(keyText, from);
    WriteKey(keyText, to, value.empty() ? nullptr : value.c_str());
}

void AddToHotlist(HWND window, PanelSide side)
{
    side &= 1;
    const std::string url = PanelPlaceUrl(side);
    int count = 0;
    const int match = FindHotlistEntry(url, count);
    if (match > 0) {
        for (int i = match; i <= count; ++i)
            for (WORD key : {kMenuKeyText, kCmdKeyText, kPathKeyText})
                MoveHotlistKey(key, i, i + 1);
        return;
    }
    // The menu shows the entries below kMostEntries; a new one must be among them.
    if (count + 1 >= kMostEntries)
        return;
    std::string title = url;
    if (title.size() > 3 && (title.back() == '\\' || title.back() == '/'))
        title.pop_back();
    const size_t slash = title.find_last_of("\\/");
    if (slash != std::string::npos && slash + 1 < title.size())
        title.erase(0, slash + 1);
    int alsoTarget = 0;
    const std::string info = LangStr(131) != nullptr && *LangStr(131) != '\0' ? LangStr(131) : "New title for menu entry:";
    const std::string check = LangStr(1536) != nullptr && *LangStr(1536) != '\0' ? LangStr(1536) : "Also save the target dir";
    if (ShowCheckEditBox1(window, info.c_str(), "Korvane", check.c_str(), alsoTarget, &title, 259, false) != 1)
        return;
    title.erase(0, std::min(title.find_first_not_of('-'), title.size()));
    if (title.empty())
        return;
    const int entry = count + 1;
    WriteKey(kMenuKeyText, entry, title.c_str());
    WriteKey(kCmdKeyText, entry, ("cd " + url).c_str());
    if (alsoTarget == 1)
        WriteKey(kPathKeyText, entry, PanelPlaceUrl(OtherSide(side)).c_str());
}

void ShowHotlistMenu(HWND window, PanelSide side, int x, int y)
{
    side &= 1;
    const std::string url = PanelPlaceUrl(side);
    // The open submenus: each level's title and items; level 0 is the menu itself.
    std::vector<std::pair<std::string, std::vector<kvwin::TrackItem>>> levels(1);
    auto closeLevel = [&levels] {
        kvwin::TrackItem sub(DoubleAmpersands(levels.back().first), 0);
        sub.submenu = std::move(levels.back().second);
        levels.pop_back();
        if (!sub.submenu.empty())
            levels.back().second.push_back(std::move(sub));
    };
    bool matched = false;
    int read = 0;
    for (int i = 1; i < kMostEntries; ++i) {
        const std::string title = ReadKey(kMenuKeyText, i);
        if (title.empty())
            break;
        read = i;
        if (title == "--") {
            if (levels.size() > 1)
                closeLevel();
            continue;
        }
        if (title.size() > 1 && title[0] == '-') {
            if (static_cast<int>(levels.size()) <= kDeepestSubmenu)
                levels.push_back({title.substr(1), {}});
            continue;
        }
        if (title == "-") {
            levels.back().second.emplace_back("-", 0);
            continue;
        }
        kvwin::TrackItem item(DoubleAmpersands(title), kHotlistConfigureId + static_cast<UINT>(i));
        if (!matched) {
            const std::string folder = HotlistFolderOf(ReadKey(kCmdKeyText, i));
            matched = item.checked = !folder.empty() && CompareTextLower(folder.c_str(), url.c_str()) == 0;
        }
        levels.back().second.push_back(std::move(item));
    }
    while (levels.size() > 1)
        closeLevel();
    std::vector<kvwin::TrackItem>& items = levels.front().second;
    if (read > 0)
        items.emplace_back("-", 0);
    items.emplace_back(matched ? LangStr(1147) : LangStr(1146), kHotlistAddId);
    if ((RestrictInterface & 0x20) == 0)
        items.emplace_back(LangStr(1148), kHotlistConfigureId);
    const UINT chosen = TrackDirMenu(window, side, items, x, y);
    if (chosen != 0)
        RunHotlistChoice(window, side, chosen);
}

void ShowDirHistoryMenu(HWND window, PanelSide side, int x, int y)
{
    side = HistoryMenuSide(side & 1);
    const int pos = GetDirHistoryPos(side);
    std::vector<kvwin::TrackItem> items;
    // The texts shown so far (newest first) and the items they became.
    std::vector<std::pair<std::string, size_t>> shown;
    for (int index = std::min(199, pos + kHistoryItems); index >= 0 && static_cast<int>(shown.size()) < kHistoryItems;
         --index) {
        const char* text = GetDirHistoryEntry(side, index);
        if (text == nullptr || *text == '\0')
            continue;
        const auto same = std::find_if(shown.begin(), shown.end(), [text](const auto& s) {
            return CompareTextLower(s.first.c_str(), text) == 0;
        });
        if (same != shown.end()) {
            // A newer item stands for this place; it carries the mark of the current one.
            if (index == pos)
                for (kvwin::TrackItem& item : items)
                    if (item.id == kHistoryFirstId + static_cast<UINT>(same->second))
                        item.checked = true;
            continue;
        }
        kvwin::TrackItem item(DoubleAmpersands(text), kHistoryFirstId + static_cast<UINT>(index), index == pos);
        // Newest at the bottom unless ReverseHistory: each older place goes on top.
        items.insert(ReverseHistory ? items.end() : items.begin(), std::move(item));
        shown.emplace_back(text, static_cast<size_t>(index));
    }
    if (items.empty())
        return;
    const UINT chosen = TrackDirMenu(window, side, items, x, y);
    if (chosen != 0)
        RunHistoryChoice(window, side, chosen);
}

bool RunDirMenuChoice(HWND window, UINT id)
{
    if (id >= kHotlistAddId && id < kHistoryFirstId) {
        RunHotlistChoice(window, menuSide, id);
        return true;
    }
    if (id >= kHistoryFirstId && id <= kHistoryLastId) {
        RunHistoryChoice(window, menuSide, id);
        return true;
    }
    return false;
}

void HotlistMenuCommand(TKORVANE& form, LONG extra)
{
    POINT at{};
    TMySpeedButton* button = extra == 2 ? form.HotlistButton(RightPanel) : extra == 3 ? form.HotlistButton(LeftPanel) : nullptr;
    if (extra == 1) {
        GetCursorPos(&at);
    } else if (button != nullptr) {
        const TPoint p = button->ClientToScreen(TPoint{0, button->Height()});
        at = {p.x, p.y};
    } else {
        const TPoint p = form.ListOf(ActivePanel)->ClientToScreen(TPoint{0, 0});
        at = {p.x, p.y};
    }
    ShowHotlistMenu(form.Handle(), ActivePanel, at.x, at.y);
    if (button != nullptr)
        button->SetDown(false);
}

void DirHistoryMenuCommand(TKORVANE& form, LONG extra)
{
    POINT at{};
    if (extra != 0) {
        GetCursorPos(&at);
    } else {
        at.x = form.ListOf(ActivePanel)->ClientToScreen(TPoint{0, 0}).x;
        at.y = form.LeftList->ClientToScreen(TPoint{0, 0}).y;
    }
    ShowDirHistoryMenu(form.Handle(), ActivePanel, at.x, at.y);
}
