/*
 * Builds and removes the toolbar shown while a remote connection is open, writes the connection
 * log to a file for the viewer, and does the checks and saving before the main window closes. The
 * shared FtpToolbar holds the controls, and its bar pointer tells whether the toolbar exists:
 * CreateFtpToolbar builds when it is null and otherwise refreshes, RemoveFtpToolbar clears it. The
 * main form, the connections and the viewer are reached through callbacks that may be unset, so
 * these are tested before use. CanCloseAndSave can refuse the close, while FreeMainWindowLists
 * gives up the viewer and panel data without asking.
 */
#include "foundation/ftpbar.h"

#include <cstdio>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/maintimer.h"
#include "foundation/registrations.h"
#include "foundation/mainprocs.h"
#include "foundation/menuwalk.h"
#include "foundation/panelstate.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/timers.h"

TFtpToolbar FtpToolbar;
std::vector<HWND> ViewerWindowList;

namespace {

constexpr const char* kProgramTitle = "Korvane";
// These numbers are an agreement with the receiving windows; both sides must use the same offsets
// from WM_USER.
constexpr UINT kRereadPanels = WM_USER + 3;
constexpr UINT kReleaseHwndItem = WM_USER + 10;

bool AnyConnectionOpen()
{
    const TConnectionServices& connections = ConnectionServices();
    return connections.openSlotMask && connections.openSlotMask() != 0;
}

// The connection items of the form's menu.
void EnableConnectionItems(bool enable)
{
    if (MainFormPort().menu != nullptr)
        EnableConnectionMenuItems(MainFormPort().menu, enable);
}

void Relayout()
{
    if (MainFormPort().relayout)
        MainFormPort().relayout();
}

bool TimerRunning(int id) { return MainFormPort().timerRunning && MainFormPort().timerRunning(id); }

void StopTimer(int id)
{
    // The main form is told as well, because TimerRunning asks the port and not Windows.
    KillTimer(MainFormPortWindow(), static_cast<UINT_PTR>(id));
    if (MainFormPort().timerState)
        MainFormPort().timerState(static_cast<UINT>(id), false);
}

// The controls created here are owned by the bar, so deleting it frees them too; the log list only
// changes its parent. The mode label and the button get their texts in CreateFtpToolbar, which can
// so renew them without rebuilding the bar.
void BuildToolbar()
{
    TWinControl* form = MainFormPort().form;
    auto* bar = new TPanel(form);
    bar->SetParent(form);
    bar->BevelOuter = TPanelBevel::bvLowered;
    bar->TabStop = false;
    bar->SetBounds(0, 0, form->ClientWidth(), 29);
    FtpToolbar.bar = bar;
    auto* caption = new TLabel(bar);
    caption->SetParent(bar);
    caption->SetBounds(8, 7, 24, 13);
    caption->SetCaption("FTP");
    FtpToolbar.caption = caption;
    auto* modeLabel = new TLabel(bar);
    modeLabel->SetParent(bar);
    modeLabel->SetBounds(48, 7, 86, 13);
    FtpToolbar.modeLabel = modeLabel;
    auto* box = new TComboBox(bar);
    box->SetParent(bar);
    box->SetStyle(TComboBoxStyle::csDropDownList);
    box->TabStop = false;
    box->SetBounds(136, 4, 177, 21);
    FtpToolbar.modeBox = box;
    auto* button = new TButton(bar);
    button->SetParent(bar);
    button->TabStop = false;
    button->SetBounds(316, 4, 97, 21);
    FtpToolbar.disconnect = button;
    if (FtpToolbar.logList != nullptr) {
        FtpToolbar.logList->SetParent(bar);
        FtpToolbar.logList->SetBounds(416, 0, 300, 30);
        FtpToolbar.logList->Show();
    }
    // Comes last, so that the callback receives FtpToolbar with the new controls filled in.
    if (MainFormPort().connectToolbar)
        MainFormPort().connectToolbar(FtpToolbar);
}

}  // namespace

// May be called again while the bar exists: it then renews the texts and the selected mode and
// lays the form out. The panels are asked to reread first, even when no bar is built. The result
// is 0 on every path.
int CreateFtpToolbar()
{
    if (const HWND main = MainFormPortWindow(); main != 0)
        SendMessage(main, kRereadPanels, 4, 0);
    // Without a main form there is no form to hold the toolbar.
    if (!AnyConnectionOpen() || MainFormPort().form == nullptr)
        return 0;
    if (FtpToolbar.bar == nullptr) {
        EnableConnectionItems(true);
        BuildToolbar();
    }
    FtpToolbar.modeLabel->SetCaption(LangStr(1155));
    FtpToolbar.disconnect->SetCaption(LangStr(1157));
    // The mode is taken first: refilling the box selects its first item for a moment, and its
    // change handler would take that for the user's choice.
    const int mode = FtpTransferMode == 'X' ? 0 : FtpTransferMode == 'A' ? 2 : 1;
    FtpToolbar.modeBox->ClearItems();
    // The order of the entries in text 1232 must fit the indices above: the entry for 'X' first,
    // the one for 'A' third.
    for (const std::string& item : SplitAtLf(LangStr(1232)))
        FtpToolbar.modeBox->AddItem(item);
    FtpToolbar.modeBox->SetItemIndex(mode);
    Relayout();
    return 0;
}

// Returns 1 only when an open connection keeps the bar; 0 means that there is no bar now, whether
// removed here or absent before.
int RemoveFtpToolbar()
{
    if (FtpToolbar.bar == nullptr)
        return 0;
    // The toolbar stays while a connection is open.
    if (AnyConnectionOpen())
        return 1;
    EnableConnectionItems(false);
    if (FtpToolbar.logList != nullptr) {
        // The log list is the form's; it stays, hidden, for the next bar.
        FtpToolbar.logList->Hide();
        // The list must leave the bar before the delete below, or it would go down with its
        // parent.
        FtpToolbar.logList->SetParent(MainFormPort().form);
    }
    delete FtpToolbar.bar;
    // The pointers are cleared before Relayout, so that the layout code does not meet freed
    // controls.
    FtpToolbar.bar = nullptr;
    FtpToolbar.caption = FtpToolbar.modeLabel = nullptr;
    FtpToolbar.modeBox = nullptr;
    FtpToolbar.disconnect = nullptr;
    Relayout();
    if (const HWND main = MainFormPortWindow(); main != 0)
        SendMessage(main, kRereadPanels, 4, 0);
    return 0;
}

std::string FtpLogFileName(const std::string& folder)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    std::string name = base + "kdftplog.txt";
    // With "kdftplog.txt" and ".000" present the result is ".001". The bound ends the search at
    // ".999".
    for (int i = 0; i < 1000 && FsExists(name.c_str()); ++i) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".%03i", i);
        name = base + "kdftplog" + ext;
    }
    return name;
}

void ShowFtpLog(HWND window, const std::vector<std::string>& lines)
{
    if (FtpToolbar.logList == nullptr)
        return;
    const std::string folder = MainFormPort().form != nullptr ? ArchiveTempDirName() : std::string();
    if (folder.empty())
        return;
    // The result is not needed: the folder may exist already, and FsCreate shows whether it can be
    // written to.
    FsMkDir(folder.c_str());
    const std::string name = FtpLogFileName(folder);
    const FsHandle file = FsCreate(name.c_str(), 0x20);
    if (file == FsNoHandle)
        return;
    for (const std::string& line : lines) {
        const std::string text = line + "\r\n";
        FsWriteLong(file, text.data(), static_cast<DWORD>(text.size()));
    }
    // Closed before the viewer is started, so that the viewer finds the complete file.
    FsClose(file);
    const auto& openViewer = ViewerServices().openViewer;
    if (!openViewer || openViewer(MainFormPortWindow(), ViewerFileOf(name, true)) == 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(window, LangStr(116), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    }
}

// The questions that can refuse the close come first; once the first timer is stopped, no path
// returns false. A refused close therefore leaves the timers running and nothing saved.
bool CanCloseAndSave()
{
    const TMainFormPort& port = MainFormPort();
    if (port.fileWorkRunning && port.fileWorkRunning()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return false;
    }
    if (ViewerServices().viewerSearchRunning && ViewerServices().viewerSearchRunning()) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(MainFormPortWindow(), LangStr(130), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The warning is about copies that running programs still hold; the copies of archives the
    // panels show are packed back and go with the program (RemovePanelArchiveCopies) and need none.
    if (TimerRunning(1)) {
        // "No" is the default button, so pressing Enter at once keeps the program open.
        if (WatchesProgramCopies()) {
            MessageBeep(MB_ICONQUESTION);
            if (MessageBox(MainFormPortWindow(), LangStr(168), kProgramTitle,
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
                return false;
        }
        StopTimer(1);
    }
    for (int id : {2, 3, 4, 6, 7, 10})
        if (TimerRunning(id))
            StopTimer(id);
    SavePanelSettings(false);
    if (GetPrivateProfileInt("Configuration", "SaveCommands", 1, SettingsFilePath) != 0 &&
        port.commandHistory != nullptr)
        SaveHistory(*port.commandHistory, "Command line history", nullptr);
    // The hidden Properties program, when it runs, quits with the program.
    if (port.form != nullptr)
        ClosePropertiesHelper(MainFormPortWindow());
    return true;
}

void FreeMainWindowLists()
{
    // SendMessage returns only after the viewer has handled the message, so the list is emptied
    // when the viewers have been told.
    for (HWND viewer : ViewerWindowList)
        SendMessage(viewer, kReleaseHwndItem, 0, 0);
    ViewerWindowList.clear();
    for (TPanelState& panel : PanelState) {
        panel.FileList.reset();
        panel.ArchiveListing.reset();
    }
}
