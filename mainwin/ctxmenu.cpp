// The entry context menu.
#include "mainwin/ctxmenu.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "foundation/commands.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainmsgs.h"
#include "mainwin/maintimer.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "mainwin/dispatch.h"
#include "mainwin/listmouse.h"
#include "mainwin/mainwin.h"
#include "panels/panelstatus.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/shell.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"

namespace {

// Shows a popup menu for the active panel's cursor entry and turns the choice into a started
// application or a numbered command sent to the main window. The keyboard command and the held
// right button both end in ShowEntryContextMenu, which selects the entry, has BuildMenu fill the
// list and waits for the choice. An application item carries only an index: the list is looked up
// once to build the menu and again to run the choice, so the cursor must stay on the same entry in
// between.
constexpr size_t kMaxShownName = 32;


// The active panel's cursor entry, nullptr when there is none.
const tfileitem* CursorEntry(int* index = nullptr)
{
    const tfilecollection* list = PanelFileList(ActivePanel);
    const int cursor = GetCursorIndex(ActivePanel);
    // On failure index is left untouched, which is why callers preset it to -1. The pointer
    // returned on success belongs to the panel's list.
    if (list == nullptr || cursor < 0 || cursor >= list->Count())
        return nullptr;
    if (index != nullptr)
        *index = cursor;
    return list->At(cursor);
}

// A path without a host equivalent comes back as an empty string, which ApplicationsOf takes as
// "no applications".
std::string HostOf(const std::string& windowsPath) { return kvhost::HostPathOf(windowsPath).value_or(std::string()); }

// The desktop's applications for an entry other than the one Open starts.
struct EntryApplications {
    std::string hostFile;
    std::vector<kvwin::DesktopApplication> apps;   // index = the menu's verb index
    // Runs parallel to apps. The default application keeps its slot, so positions stay valid as
    // verb indexes: with three applications and the second the default, the menu gets 15000 and
    // 15002.
    std::vector<bool> offered;                      // false: the default application, left out
};

EntryApplications ApplicationsOf(const tfileitem& entry)
{
    EntryApplications out;
    // A file without an extension has no type to look up.
    if (!entry.IsDirectory() && entry.Name.find('.') == std::string::npos)
        return out;
    out.hostFile = HostOf(PanelEntryFullName(ActivePanel, entry.Name));
    if (out.hostFile.empty())
        return out;
    out.apps = kvwin::DesktopApplicationsFor(out.hostFile);
    // The whole argument lists are compared, so an application is left out only when its command
    // for this file equals the one Open would run.
    const std::vector<std::string> opener = kvwin::AssociatedCommand(out.hostFile, "open");
    for (const kvwin::DesktopApplication& app : out.apps)
        out.offered.push_back(app.argv != opener);
    return out;
}

void AddItem(std::vector<kvwin::TrackItem>& menu, const std::string& text, UINT id)
{
    menu.push_back(kvwin::TrackItem{text, id});
}

void Separator(std::vector<kvwin::TrackItem>& menu) { AddItem(menu, "-", 0); }

std::vector<kvwin::TrackItem> BuildMenu(HWND window, const tfileitem* entry, int selected)
{
    const PanelSide side = ActivePanel;
    const bool archive = IsArchivePanel(side), remote = PanelIsRemote(side);
    std::vector<kvwin::TrackItem> menu;
    // With two or more selected, the first line is just their count under identifier 0, which runs
    // nothing when chosen.
    if (selected <= 1 && entry != nullptr) {
        AddItem(menu, ContextMenuName(*entry), 1001);
    } else if (selected >= 2) {
        char count[64];
        // The language text is itself the format string, so it must take exactly one int; the
        // result is cut to 63 characters.
        std::snprintf(count, sizeof count, LangStr(1088), selected);
        AddItem(menu, count, 0);
    }
    Separator(menu);
    if (selected <= 1 && entry != nullptr && !archive && !remote)
        AddDirectoryShellVerbs(window, true, 0, &menu);
    // View and edit depend on the cursor entry being a file, even when several entries are
    // selected; 504 also needs a single entry in a local, non-archive panel.
    if (entry != nullptr && !entry->IsDirectory()) {
        AddItem(menu, LangStr(1089), 903);
        AddItem(menu, LangStr(1090), 904);
        if (selected <= 1 && !archive && !remote)
            AddItem(menu, LangStr(1096), 504);
        Separator(menu);
    }
    AddItem(menu, LangStr(1091), 905);
    if (!archive || PanelFileList(side)->ArchiveKind == 1)
        AddItem(menu, LangStr(1092), 1002);
    if (!archive && !remote) {
        AddItem(menu, LangStr(1093), 906);
        if (IsWin95OrLater)
            AddItem(menu, LangStr(1097), 1004);
    }
    AddItem(menu, LangStr(1094), 908);
    Separator(menu);
    AddItem(menu, LangStr(1095), 1003);
    return menu;
}

}  // namespace

std::string ContextMenuName(const tfileitem& entry)
{
    std::string name = entry.Name;
    // Starts at 1 so that the first letter keeps its case: "README.TXT" becomes "Readme.txt". The
    // cast matters because tolower is undefined for negative char values.
    if (entry.SecondName.empty() && Small83Names)
        for (size_t i = 1; i < name.size(); ++i)
            name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    // Cutting comes before the brackets, so a long directory name keeps its closing one: 40
    // characters become 32, plus "..", plus two brackets, 36 in all.
    if (name.size() > kMaxShownName)
        name = name.substr(0, kMaxShownName) + "..";
    if (entry.IsDirectory() && DirBrackets)
        name = "[" + name + "]";
    return name;
}

void ShowEntryContextMenu(TKORVANE& form, int x, int y)
{
    const PanelSide side = ActivePanel;
    if (PanelListCount(side) <= 0 || (RestrictInterface & 0x10) != 0)
        return;
    int cursor = -1;
    const tfileitem* entry = CursorEntry(&cursor);
    if (entry != nullptr) {
        // Selecting comes before counting, so the cursor entry is included in the number that
        // decides the menu's form.
        PanelListSelect(side, true, cursor);
        UpdatePanelStatus(side);
    }
    const int selected = PanelListSelCount(side);
    // A copy, because the command may replace the list and leave entry dangling; afterwards entry
    // is only compared with nullptr.
    const std::string name = entry != nullptr ? entry->Name : std::string();
    const std::vector<kvwin::TrackItem> menu = BuildMenu(form.Handle(), entry, selected);
    const UINT chosen = kvwin::TrackPopup(menu, x, y, TPM_RETURNCMD | TPM_RIGHTBUTTON, form.Handle());
    if (chosen >= kFirstVerbItem && chosen <= kLastVerbItem) {
        HANDLE process = 0;
        AddDirectoryShellVerbs(form.Handle(), false, static_cast<int>(chosen - kFirstVerbItem), nullptr, &process);
        if (process != 0)
            kvwin::CloseProcessHandle(process);
    } else if (chosen != 0) {
        // SendMessage returns only after the command was handled, so the check below sees the
        // panel as the command left it.
        SendMessage(form.Handle(), WM_EXECCOMMAND, chosen, 0);
    }
    // A single entry was selected only for the menu. The command may have read the panel again:
    // only the same entry is given back.
    const tfilecollection* list = PanelFileList(side);
    // After a delete, for example, the next entry may sit at the same index; its different name
    // keeps it from being touched.
    if (selected <= 1 && entry != nullptr && IsValidItemIndex(cursor, side) && list != nullptr &&
        cursor < list->Count() && list->At(cursor)->Name == name) {
        PanelListSelect(side, false, cursor);
        UpdatePanelStatus(side);
    }
}

bool AddDirectoryShellVerbs(HWND, bool addMode, int verbIndex, std::vector<kvwin::TrackItem>* menu, HANDLE* process)
{
    const tfileitem* entry = CursorEntry();
    if (entry == nullptr)
        return false;
    const EntryApplications found = ApplicationsOf(*entry);
    bool any = false;
    // The limit is inclusive: indexes 0 to 100 fit the identifiers 15000 to 15100, and further
    // applications are dropped.
    for (size_t i = 0; i < found.apps.size() && i <= kLastVerbItem - kFirstVerbItem; ++i) {
        if (!found.offered[i])
            continue;
        if (addMode) {
            if (menu != nullptr)
                AddItem(*menu, found.apps[i].name, kFirstVerbItem + static_cast<UINT>(i));
            any = true;
            continue;
        }
        if (static_cast<int>(i) != verbIndex)
            continue;
        // The application gets the entry as one argument of its own command, in the panel's folder.
        std::string dir = GetPanelDir(ActivePanel);
        // "C:\WORK\" loses its final backslash, while "C:\" with its three characters keeps it,
        // since "C:" alone would not name the root.
        if (dir.size() > 3 && dir.back() == '\\')
            dir.pop_back();
        const kvwin::SpawnResult started = kvwin::SpawnHostProgram(found.apps[i].argv, HostOf(dir));
        if (started.error != 0) {
            MessageBeep(0);
            return false;
        }
        if (process != nullptr)
            *process = started.process;
        else
            kvwin::CloseProcessHandle(started.process);
        return true;
    }
    // When running, this is reached only if no offered application has verbIndex, and any is then
    // still false.
    return any;
}

void ContextMenuCommand(TKORVANE& form)
{
    int cursor = -1;
    if (CursorEntry(&cursor) == nullptr)
        return;
    PanelListSelect(ActivePanel, true, cursor);
    RECT row{};
    if (PanelListItemRect(ActivePanel, cursor, row) == LB_ERR)
        return;
    // The row rectangle is in the list's client coordinates, but the menu needs a screen position.
    const TPoint at = form.ListOf(ActivePanel)->ClientToScreen(TPoint{row.left, row.bottom});
    ShowEntryContextMenu(form, at.x, at.y);
}

void RightButtonHoldMenu(TKORVANE& form)
{
    // A window timer repeats until it is killed, so it is stopped before anything else; otherwise
    // it could fire again while the menu is open.
    KillTimer(form.Handle(), 3);
    form.SetTimerRunning(3, false);
    const PanelSide side = ListMouse.rightSide;
    TMyListBox* list = form.ListOf(side);
    const TPoint client = list->ScreenToClient(TPoint{ListMouse.rightPoint.x, ListMouse.rightPoint.y});
    const int entry = PanelListItemAt(side, POINT{client.x, client.y});
    if (UseRightButton) {
        // The right button's selection ends here; the entry under it is part of what the menu acts on.
        SendMessage(list->Handle(), WM_RBUTTONUP, 0, MakePointParam(client.x, client.y));
        // A negative index means no entry lies under the pointer; the selection then stays as it
        // is, and the menu still opens for the cursor entry.
        if (entry >= 0) {
            PanelListSelect(side, true, entry);
            UpdatePanelStatus(side);
        }
    }
    const std::string path = GetPanelDir(ActivePanel);
    if (!IsRootPath(path.c_str()))
        FsChDirPathRemember(path.c_str());
    ShowEntryContextMenu(form, ListMouse.rightPoint.x, ListMouse.rightPoint.y);
}

void InstallContextMenu()
{
    // First and last number are equal, so the row covers this one command; its WORD and LONG
    // arguments are ignored.
    RegisterCommandRows({{CmContextMenu, CmContextMenu, [](TKORVANE& form, WORD, LONG) { ContextMenuCommand(form); }}});
}
