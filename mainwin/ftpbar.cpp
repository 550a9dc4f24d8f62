/*
 * Writes connection log lines to a text file and opens it in the viewer, and handles the end of
 * the main window. The closing part comes in two steps: a check that may refuse and otherwise
 * stops timers and saves settings and history, then a release of viewer windows and panel lists.
 * Both parts work on global state, such as the main form, the panels and the viewer list.
 */
#include "mainwin/ftpbar.h"

#include <cstdio>

#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "foundation/mainprocs.h"
#include "foundation/panelstate.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "mainwin/maintimer.h"
#include "mainwin/mainwin.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/timers.h"
#include "viewer/viewerinstall.h"
#include "viewer/viewsearch.h"

namespace {

constexpr const char* kProgramTitle = "Korvane";
constexpr UINT kReleaseHwndItem = WM_USER + 10;

// Without a main form no timer counts as running, so closing then skips the program copies
// question.
bool TimerRunning(int id) { return Korvane != nullptr && Korvane->TimerRunning(id); }

// Clears the form's flag along with the system timer, so that TimerRunning agrees afterwards.
void StopTimer(int id)
{
    KillTimer(MainFormPortWindow(), static_cast<UINT_PTR>(id));
    if (Korvane != nullptr)
        Korvane->SetTimerRunning(id, false);
}

// Work that forbids closing: a file operation shows the progress window; a tool dialog (the file
// search among them) sets ToolDialogActive while it runs.
bool FileWorkRunning() { return ProgressActive != 0 || ToolDialogActive != 0; }

}  // namespace

// Tries names until one is free: with "kdftplog.txt" and "kdftplog.000" present, the result is
// "kdftplog.001". An empty folder gets no separator, which leaves a relative name.
std::string FtpLogFileName(const std::string& folder)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    std::string name = base + "kdftplog.txt";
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
    // The result is not looked at: the folder may exist already, and a folder that cannot be used
    // shows when the file is created.
    FsMkDir(folder.c_str());
    const std::string name = FtpLogFileName(folder);
    const FsHandle file = FsCreate(name.c_str(), 0x20);
    if (file == FsNoHandle)
        return;
    for (const std::string& line : lines) {
        const std::string text = line + "\r\n";
        FsWriteLong(file, text.data(), static_cast<DWORD>(text.size()));
    }
    // Closed before the viewer gets the name, so the viewer finds the whole text.
    FsClose(file);
    if (OpenViewerOnList(MainFormPortWindow(), ViewerFileOf(name, true)) == 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(window, LangStr(116), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    }
}

// Every refusal comes before the first timer is stopped or setting saved, so a refused close
// leaves the program running as it was.
bool CanCloseAndSave()
{
    const TMainFormPort& port = MainFormPort();
    if (FileWorkRunning()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return false;
    }
    if (kvviewer::RunningSearchCount != 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(MainFormPortWindow(), LangStr(130), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The warning is about copies that running programs still hold; the copies of archives the
    // panels show are packed back and go with the program (RemovePanelArchiveCopies) and need none.
    if (TimerRunning(1)) {
        if (WatchesProgramCopies()) {
            MessageBeep(MB_ICONQUESTION);
            // Any answer but Yes keeps the program open, and No is the default button.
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
    // A missing SaveCommands entry counts as 1, so the history is saved unless the entry is 0.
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
    // SendMessage returns after the viewer has handled the message, so the list is cleared only
    // once each has been told.
    for (HWND viewer : ViewerWindowList)
        SendMessage(viewer, kReleaseHwndItem, 0, 0);
    ViewerWindowList.clear();
    for (TPanelState& panel : PanelState) {
        panel.FileList.reset();
        panel.ArchiveListing.reset();
    }
}
