/*
 * Clears the way for an install by closing the listed programs, and keeps numbered copies of the
 * listed files. Both lists sit in the INF file under the keys 1, 2, 3 and so on, and the first
 * empty key ends a list. CloseRunningPrograms asks the user about each entry that is running,
 * changes the shell setting if needed, closes the windows and puts the setting back.
 * BackupListedFiles has to run before new files are copied and RemoveIdenticalBackups after, as it
 * compares the installed files with the copies. SetupRun() carries the paths, the old shell and
 * the released flag between these calls.
 */
#include "install/closeprograms.h"

#include <QThread>

#include <algorithm>
#include <vector>

#include "archive/unzip.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "install/installfiles.h"
#include "install/setupstate.h"
#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/ipc.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"

// ---- Constants ----------------------------------------------------------------------------

namespace {

constexpr DWORD kCloseWait = 5000;
constexpr DWORD kAfterCloseWait = 2000;
// Has to fit the WORD count of FsRead; a block shorter than this marks the end of a file in
// FilesIdentical.
constexpr WORD kReadBlock = 260;

DWORD (*g_clock)() = nullptr;

void ResetClock() { g_clock = nullptr; }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetClock);

// ---- File-local helpers -------------------------------------------------------------------

std::string InfValue(const char* section, const std::string& key)
{
    // A missing key gives an empty string, which the callers take as the end of their list. A
    // value is cut at 259 characters.
    char buffer[260] = "";
    GetPrivateProfileString(section, key.c_str(), "", buffer, sizeof buffer, SetupRun().infPath.c_str());
    return buffer;
}

// The name part of a program path without its extension, lower-cased.
std::string ProgramName(const std::string& path)
{
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole text is kept.
    // "C:\WINDOWS\PROGMAN.EXE" becomes "progman".
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    name = name.substr(0, name.rfind('.'));
    return kvwin::LowerText(name);
}

// The program a window belongs to. A window of another copy tells no module; the copies the
// channel reaches are Korvane's, so its program name stands for them.
std::string WindowModuleName(HWND window)
{
    if (kvwin::IsRemoteWindow(window))
        return "korvane";
    char buffer[MAX_PATH] = "";
    GetModuleFileName(0, buffer, sizeof buffer);
    return ProgramName(buffer);
}

// Pumps messages for up to ms milliseconds, or until done() holds.
void PumpFor(DWORD ms, const std::function<bool()>& done)
{
    const DWORD start = SetupClock();
    for (;;) {
        PumpMessages();
        if (done && done())
            return;
        const DWORD now = SetupClock();
        // The smaller value is taken from the larger, so a clock that steps back by 10 counts as
        // 10 and not as an unsigned 4294967286, which would end the wait at once.
        if ((now >= start ? now - start : start - now) > ms)
            return;
        QThread::msleep(5);
    }
}

// Closes every window of the entry; false when one stayed open.
bool CloseWindowsOf(const char* className, const char* title, const std::string& name, bool& closedOne)
{
    for (HWND window = FindWindow(className, title); window != 0;) {
        // Posted and not sent, so a program that answers with a question of its own can't block
        // this loop; the wait below sets the time limit.
        PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        HWND answer = window;
        PumpFor(kCloseWait, [&] {
            // FindWindow gives 0 once the last match is gone, or else the next matching window;
            // either one ends the wait. With two windows open the outer loop runs twice.
            answer = FindWindow(className, title);
            return answer != window;
        });
        if (answer == window) {
            SetupMessage(0, SetupString(SetupText::CouldNotClose, name), "install", MB_ICONEXCLAMATION | MB_OK);
            return false;
        }
        closedOne = true;
        window = answer;
    }
    return true;
}

bool CloseRunningEntries()
{
    bool closedOne = false;
    for (int i = 1;; ++i) {
        const std::string entry = InfValue("Not running", std::to_string(i));
        if (entry.empty())
            break;
        // The fields are class, display name and title. Without a name the class is shown to the
        // user; without a title the null pointer lets FindWindow match any title.
        const std::vector<std::string> f = TokenList(entry, ',');
        const std::string className = f[0];
        const std::string name = f.size() > 1 && !f[1].empty() ? f[1] : className;
        const bool anyTitle = f.size() < 3 || f[2].empty();
        const char* title = anyTitle ? nullptr : f[2].c_str();
        const HWND window = FindWindow(className.c_str(), title);
        if (window == 0)
            continue;
        MessageBeep(MB_ICONQUESTION);
        if (SetupMessage(0, SetupString(SetupText::AlreadyRunning, name), "install",
                         MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
            return false;
        // Has to come before the closing, because the owner is found from a window that still
        // exists.
        ReleaseShellSetting(window);
        if (!CloseWindowsOf(className.c_str(), title, name, closedOne))
            return false;
    }
    if (closedOne)
        PumpFor(kAfterCloseWait, nullptr);
    return true;
}

std::string TargetOf(const std::string& entry) { return SetupRun().installRoot + entry; }

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

void SetSetupClockForTests(DWORD (*clock)()) { g_clock = clock; }
DWORD SetupClock() { return g_clock != nullptr ? g_clock() : GetTickCount(); }

bool CloseRunningPrograms()
{
    const bool closed = CloseRunningEntries();
    // Runs after a cancel or a failed close too, so system.ini does not keep the stand-by shell.
    RestoreShellSetting();
    return closed;
}

void ReleaseShellSetting(HWND window)
{
    SetupRunState& run = SetupRun();
    if (run.shellReleased)
        return;
    if (WindowModuleName(window) != ProgramName(run.oldShell))
        return;
    WritePrivateProfileString("boot", "shell", "progman.exe", "system.ini");
    run.shellReleased = true;
}

void RestoreShellSetting()
{
    const SetupRunState& run = SetupRun();
    if (run.shellReleased)
        WritePrivateProfileString("boot", "shell", run.oldShell.c_str(), "system.ini");
}

// A base name under 8 characters grows by the digit, a longer one has its last character replaced:
// "README.TXT" with '0' gives "README0.TXT", "AUTOEXEC.BAT" gives "AUTOEXE0.BAT". The extension
// starts at the first dot.
std::string BackupName(const std::string& entry, char digit)
{
    const std::size_t dot = entry.find('.');
    std::string base = entry.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : entry.substr(dot);
    if (base.size() < 8)
        base += digit;
    else
        base.back() = digit;
    return base + ext;
}

void BackupListedFiles()
{
    for (int i = 1;; ++i) {
        const std::string entry = InfValue("Backup data", std::to_string(i));
        if (entry.empty())
            return;
        const std::string source = TargetOf(entry);
        if (FsPathKind(source.c_str()) != 1)
            continue;
        std::string backup;
        // Takes the first free digit. When all ten names exist, the loop ends with the '9' name
        // and the copy replaces that one.
        for (char digit = '0'; digit <= '9'; ++digit) {
            backup = TargetOf(BackupName(entry, digit));
            if (!FsExists(backup.c_str()))
                break;
        }
        DWORD ignored = 0;
        (void)CopyInstallFile(source.c_str(), backup.c_str(), ignored, 0);
    }
}

void RemoveIdenticalBackups()
{
    for (int i = 1;; ++i) {
        const std::string entry = InfValue("Backup data", std::to_string(i));
        if (entry.empty())
            return;
        const std::string installed = TargetOf(entry);
        if (FsPathKind(installed.c_str()) != 1)
            continue;
        for (char digit = '9'; digit >= '0'; --digit) {
            const std::string backup = TargetOf(BackupName(entry, digit));
            if (InstallRootLength(backup, true) != 0 && FilesIdentical(installed, backup))
                FsDeleteFile(backup.c_str(), false);
        }
    }
}

bool FilesIdentical(const std::string& a, const std::string& b)
{
    // A path never counts as identical to itself. For "FILE1234.DAT" the digit '4' gives the same
    // name again, and RemoveIdenticalBackups would otherwise delete the installed file.
    if (kvwin::LowerText(a) == kvwin::LowerText(b) || FsPathKind(a.c_str()) != 1 || FsPathKind(b.c_str()) != 1)
        return false;
    const FsHandle fa = FsOpen(a.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return false;
    const FsHandle fb = FsOpen(b.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0) {
        FsClose(fa);
        return false;
    }
    bool same = FsFileSize64(fa) == FsFileSize64(fb);
    BYTE ba[kReadBlock], bb[kReadBlock];
    while (same) {
        WORD ga = 0, gb = 0;
        FsRead(fa, ba, kReadBlock, ga);
        // Kept aside because the read of the second file sets LastFileError anew.
        const bool errorA = LastFileError != 0;
        FsRead(fb, bb, kReadBlock, gb);
        // Two files of 520 bytes are read as 260, 260 and 0; the empty last block compares equal
        // and ends the loop with same still true.
        if (errorA || LastFileError != 0 || ga != gb || std::memcmp(ba, bb, ga) != 0)
            same = false;
        else if (ga < kReadBlock)
            break;
    }
    FsClose(fa);
    FsClose(fb);
    return same;
}
