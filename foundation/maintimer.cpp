#include "foundation/mainform.h"
#include "foundation/maintimer.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/startup.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"

std::vector<std::unique_ptr<tdeleteitem>> TempFileWatchList;
BYTE WatchTimerRunning = 0;
BYTE DeviceChangeMark = 0;

namespace {

constexpr const char* kProgramTitle = "Korvane";
constexpr UINT kReread = WM_USER + 3;    // WM_REREADPANELS
constexpr UINT kExecCommand = WM_USER + 51;

TMainTimerHooks hooks;

void TimerState(UINT id, bool running)
{
    if (hooks.timerState)
        hooks.timerState(id, running);
}

void StopTimer(HWND window, UINT id)
{
    KillTimer(window, id);
    TimerState(id, false);
}

void StartWatchTimer(HWND window)
{
    if (window != 0 && SetTimer(window, 1, 1000, nullptr) != 0) {
        WatchTimerRunning = 1;
        TimerState(1, true);
    }
}

// A copy's full name: a name without a drive or UNC start lies in the temporary folder.
std::string FullCopyName(const std::string& name)
{
    const bool drive = name.size() >= 2 && name[1] == ':';
    if (drive || name.rfind("\\\\", 0) == 0)
        return name;
    return ProgramTempFolder() + "\\" + name;
}

// Deletes a copy inside the temporary folder, then its emptied folders up to that folder.
void DeleteCopy(const std::string& name)
{
    if (!IsInsideTempFolder(name.c_str()))
        return;
    FsDeleteFile(name.c_str(), false);
    if (FsExists(name.c_str())) {
        FsSetAttr(name.c_str(), 0x20);
        FsDeleteFile(name.c_str(), false);
    }
    if (!FsExists(name.c_str()) && name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".HLP") == 0) {
        const std::string gid = name.substr(0, name.size() - 4) + ".GID";
        if (IsInsideTempFolder(gid.c_str()))
            FsDeleteFile(gid.c_str(), false);
    }
    const std::string temp = ProgramTempFolder();
    std::string dir = name.substr(0, name.rfind('\\'));
    while (dir.size() > temp.size() && IsInsideTempFolder(dir.c_str())) {
        FsRmDir(dir.c_str());
        if (LastFileError != 0)
            break;
        dir.resize(dir.rfind('\\'));
    }
}

bool ProcessEnded(const tdeleteitem& e)
{
    if (e.State == 1)
        return true;
    return !FsProcessRunning(static_cast<HANDLE>(e.Program), e.Kind != 0);
}

void CloseProgram(tdeleteitem& e)
{
    if (e.Program != 0 && e.Kind == 0)
        FsClose(static_cast<FsHandle>(e.Program));
    e.Program = 0;
}

}  // namespace

TMainTimerHooks& MainTimerHooks() { return hooks; }

void ResetMainTimer()
{
    hooks = TMainTimerHooks();
    TempFileWatchList.clear();
    WatchTimerRunning = 0;
    DeviceChangeMark = 0;
}

bool IsInsideTempFolder(const char* path)
{
    if (path == nullptr)
        return false;
    const std::string temp = ProgramTempFolder();
    const std::string p = path;
    if (temp.empty() || p.size() <= temp.size() + 1 || kvwin::LowerText(p.substr(0, temp.size())) != kvwin::LowerText(temp) ||
        p[temp.size()] != '\\')
        return false;
    // No "." or ".." component may lead back out.
    for (size_t start = temp.size() + 1; start <= p.size();) {
        const size_t end = std::min(p.find('\\', start), p.size());
        const std::string part = p.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    // No link between the folder and the file (the file itself may not be one either).
    const std::string hostTemp = kvhost::TempDirectoryHost();
    std::string host = hostTemp;
    for (size_t start = temp.size() + 1; start <= p.size();) {
        const size_t end = std::min(p.find('\\', start), p.size());
        host += "/" + p.substr(start, end - start);
        struct stat st {};
        if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return false;
        start = end + 1;
    }
    return true;
}

void WatchTempFile(const char* copyName, HANDLE process, const char* sourcePath, DWORD copyTime, DWORD copySize)
{
    if (copyName == nullptr || copyName[0] == '\0')
        return;
    auto entry = std::make_unique<tdeleteitem>(copyName, sourcePath != nullptr ? sourcePath : "",
                                               static_cast<DWORD>(process), copyTime, copySize, 0, "", "", "");
    // A copy started without a kept process handle has nothing to wait for.
    if (process == kStartedNoHandle || process == 0)
        entry->State = 1;
    TempFileWatchList.push_back(std::move(entry));
    if (!WatchTimerRunning)
        StartWatchTimer(MainFormHandle());
}

void DropEmptyWatchList()
{
    if (!TempFileWatchList.empty())
        return;
    std::vector<std::unique_ptr<tdeleteitem>>().swap(TempFileWatchList);
    if (MainFormHandle() != 0)
        StopTimer(MainFormHandle(), 1);
    WatchTimerRunning = 0;
    const std::string kv = ProgramTempFolder() + "\\_kv";
    if (IsInsideTempFolder(kv.c_str()) && FsIsDirectory(kv.c_str()))
        FsRmDir(kv.c_str());
}

bool CheckChangedTempFile(tdeleteitem& entry, HWND window)
{
    const std::string name = FullCopyName(entry.CopyName);
    SearchRecord rec;
    FsFindFirst(name.c_str(), 0x27, rec);
    const bool found = LastFileError == 0;
    FsFindClose(rec);
    if (!found)
        return true;
    const DWORD time = rec.Time;
    const bool changed = !entry.SourcePath.empty() && entry.CopyTime != 0 && time != 0 &&
                         (time != entry.CopyTime || rec.SizeLow != entry.CopySize);
    if (!changed)
        return true;
    const bool remote = entry.SourcePath.size() >= 2 && std::isdigit(static_cast<unsigned char>(entry.SourcePath[0])) &&
                        entry.SourcePath[1] == ':';
    if (remote) {
        // FIXME: the remote connections upload a changed download (text 1229); until they exist
        // there is never a connection to upload to.
        char text[1024];
        std::snprintf(text, sizeof text, LangStr(1230), name.c_str());
        return MessageBox(window, text, kProgramTitle, MB_YESNO | MB_ICONQUESTION) == IDNO;
    }
    std::string copy = entry.CopyName, source = entry.SourcePath;
    if (!LongNameMode) {
        for (char& c : copy)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : source)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string archive = entry.SourcePath;
    if (entry.State > 100 && static_cast<size_t>(entry.State - 100) < archive.size())
        archive.resize(static_cast<size_t>(entry.State - 100));
    char text[1024];
    std::snprintf(text, sizeof text, LangStr(170), copy.c_str(), source.c_str());
    if (MessageBox(window, text, kProgramTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    return hooks.repack ? hooks.repack(entry, archive.c_str()) : false;
}

void CheckWatchedFiles(HWND window, UINT id)
{
    if (id != 1)
        return;
    if (TempFileWatchList.empty()) {
        StopTimer(window, 1);
        WatchTimerRunning = 0;
        return;
    }
    bool removed = false;
    for (size_t i = 0; i < TempFileWatchList.size();) {
        tdeleteitem& e = *TempFileWatchList[i];
        if (e.Program != 0 || e.State <= 100) {
            if (e.State == 0 || !ProcessEnded(e)) {
                ++i;
                continue;
            }
            if (!IsWindowEnabled(window)) {
                CloseProgram(e);
                e.State = 1;
                ++i;
                continue;
            }
            CloseProgram(e);
            e.State = 0;
            const std::string name = FullCopyName(e.CopyName);
            if (CheckChangedTempFile(e, window))
                DeleteCopy(name);
            FsChDir("\\");
            TempFileWatchList.erase(TempFileWatchList.begin() + static_cast<long>(i));
            removed = true;
            continue;
        }
        // The copy of an archive opened in a panel: gone with the archive view.
        const PanelSide side = e.Kind & 1;
        const tfilecollection* list = PanelFileList(side);
        if (list != nullptr && list->ArchiveKind != 0) {
            ++i;
            continue;
        }
        StopTimer(window, 1);
        WatchTimerRunning = 0;
        const std::string name = FullCopyName(e.CopyName);
        if (CheckChangedTempFile(e, window))
            DeleteCopy(name);
        std::string dir = GetPanelDir(side);
        while (dir.size() > 3 && dir.back() == '\\')
            dir.pop_back();
        if (strcasecmp(dir.c_str(), ProgramTempFolder().c_str()) == 0 && PanelState[side].ViewMode != vmTree) {
            SetPanelPathRaw(side, e.SourcePath.c_str());
            PostMessage(window, kReread, side == LeftPanel ? 1 : 2, 0);
        }
        TempFileWatchList.erase(TempFileWatchList.begin() + static_cast<long>(i));
        DropEmptyWatchList();
        StartWatchTimer(window);
        return;
    }
    DropEmptyWatchList();
    if (removed) {
        WPARAM bits = 0;
        if (PanelState[LeftPanel].ResultListMark == 0)
            bits |= 1;
        if (PanelState[RightPanel].ResultListMark == 0)
            bits |= 2;
        if (bits != 0)
            PostMessage(window, kReread, bits, 0);
    }
}

namespace {

// Timer 7: the drives are checked again after a network connection or a device change.
void RecheckDrives(HWND window)
{
    StopTimer(window, 7);
    WPARAM flags = 0;
    if (DeviceChangeMark == 0xFF) {
        flags = 4;
        for (PanelSide side : {LeftPanel, RightPanel})
            if (!PanelIsRemote(side) && PanelState[side].ViewMode != vmTree)
                flags |= side == LeftPanel ? 1 : 2;
    } else if (DeviceChangeMark != 0) {
        flags = 4;
        for (PanelSide side : {LeftPanel, RightPanel}) {
            const std::string dir = GetPanelDir(side);
            if (!dir.empty() && std::toupper(static_cast<unsigned char>(dir[0])) == DeviceChangeMark)
                flags |= side == LeftPanel ? 1 : 2;
        }
    }
    // FIXME: switching the active panel to a new network drive waits for the network dialogs.
    if (hooks.refillActiveDriveList)
        hooks.refillActiveDriveList();
    DeviceChangeMark = 0;
    for (PanelSide side : {LeftPanel, RightPanel}) {
        if (PanelState[side].ViewMode == vmTree || (flags & (side == LeftPanel ? 1 : 2)) == 0)
            continue;
        std::string root = GetPanelDir(side);
        if (root.size() > 3)
            root.resize(3);
        const UINT old = SetErrorMode(0x8001);
        FsChDir(root.c_str());
        const bool failed = LastFileError != 0;
        SetErrorMode(old);
        if (failed) {
            SetPanelPath(side, DefaultDriveRoot);
            PanelState[side].ListingCheckValue = -1;
        }
    }
    for (PanelSide side : {LeftPanel, RightPanel})
        if (PanelState[side].ViewMode == vmTree)
            PostMessage(window, kExecCommand, side == LeftPanel ? 103 : 203, 0);
    if (!ProgressActive && flags != 0)
        PostMessage(window, kReread, flags, 0);
}

void RunTimerHook(HWND window, UINT id, const std::function<void(HWND)>& hook)
{
    if (hook)
        hook(window);
    else
        StopTimer(window, id);
}

}  // namespace

void HandleMainTimer(HWND window, UINT id)
{
    switch (id) {
    case 2: RunTimerHook(window, id, hooks.inplaceRename); break;
    case 3: RunTimerHook(window, id, hooks.rightButtonHold); break;
    case 4: RunTimerHook(window, id, hooks.driveTip); break;
    case 6: RunTimerHook(window, id, hooks.quickView); break;
    case 7: RecheckDrives(window); break;
    case 10: RunTimerHook(window, id, hooks.pathBarHold); break;
    case 12: RunTimerHook(window, id, hooks.keepAlive); break;
    case 100: RunTimerHook(window, id, hooks.dragHold); break;
    default: CheckWatchedFiles(window, id); break;
    }
}
