#include "foundation/mainform.h"
#include "foundation/maintimer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/startup.h"
#include "foundation/treequeue.h"
#include "platform/host/globalreset.h"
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

// A new main window starts without watched copies and without timer 1.
const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ResetMainTimer);

void TimerState(UINT id, bool running)
{
    if (MainFormPort().timerState)
        MainFormPort().timerState(id, running);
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
        TreeDirRemoved(dir.c_str());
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

// Whether a watched copy came from a connection ("d:" with a digit), not from a local archive.
bool FromConnection(const tdeleteitem& entry)
{
    return entry.SourcePath.size() >= 2 && std::isdigit(static_cast<unsigned char>(entry.SourcePath[0])) &&
           entry.SourcePath[1] == ':';
}

// Whether the file name is no longer the file, or no longer as it was, that before stamped (nothing
// stamped: not watched): a 2-second time and a size alone miss an edit that keeps both.
bool Touched(const std::optional<kvhost::FileStamp>& before, const std::string& name)
{
    if (!before)
        return false;
    const std::optional<std::string> host = kvhost::HostPathOf(name);
    const std::optional<kvhost::FileStamp> now = host ? kvhost::StampOf(*host) : std::nullopt;
    return !now || !before->Untouched(*now);
}

// A name as the boxes show it: upper case without long names.
std::string Shown(std::string name)
{
    if (!LongNameMode)
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The changed copy of an archive taken out of another goes back into it; the answer is whether
// the copy may be deleted. An outer archive that another program changed since the copy was taken
// would lose that change: it is written only when the user says so (No is the default), and then
// the copy is kept with the user's change.
bool RepackIntoArchive(tdeleteitem& entry, const std::string& archive, HWND window)
{
    char text[1024];
    const bool archiveChanged = Touched(entry.SourceIdentity, archive);
    if (archiveChanged)
        std::snprintf(text, sizeof text, LangStr(1497), Shown(archive).c_str(), Shown(entry.DisplayName).c_str());
    else
        std::snprintf(text, sizeof text, LangStr(170), Shown(entry.CopyName).c_str(), Shown(entry.SourcePath).c_str());
    const UINT style = MB_YESNO | MB_ICONQUESTION | (archiveChanged ? MB_DEFBUTTON2 : 0);
    if (MessageBox(window, text, kProgramTitle, style) != IDYES)
        return !archiveChanged;
    const auto& repack = ArchiveServices().repack;
    return repack ? repack(entry, archive.c_str()) : false;
}

// Whether an entry is the copy of an archive that a panel shows (no program was handed it).
bool IsPanelArchiveCopy(const tdeleteitem& e) { return e.Program == 0 && e.State > 100; }

// Whether a copy of an archive opened in side's panel was queued after entry index (opened from
// inside that entry's copy).
bool HasLaterPanelCopy(size_t index, PanelSide side)
{
    for (size_t j = index + 1; j < TempFileWatchList.size(); ++j) {
        const tdeleteitem& later = *TempFileWatchList[j];
        if (IsPanelArchiveCopy(later) && (later.Kind & 1) == side)
            return true;
    }
    return false;
}

// Whether side shows the folder that held an archive's copy (what ".." at the copy's root leads
// to), or the temporary folder of the copies itself.
bool ShowsCopyFolder(PanelSide side, const std::string& copy)
{
    std::string dir = GetPanelDir(side);
    while (dir.size() > 3 && dir.back() == '\\')
        dir.pop_back();
    const std::string folder = copy.substr(0, copy.rfind('\\'));
    return strcasecmp(dir.c_str(), folder.c_str()) == 0 || strcasecmp(dir.c_str(), ArchiveTempDirName().c_str()) == 0;
}

// The panel that left an archive's copy shows the archive it came from again, at the folder it
// was opened in, with the cursor on the member; the other panel is read again (it may show the
// outer archive or its folder).
void ReturnToOuterArchive(HWND window, PanelSide side, const tdeleteitem& e)
{
    const size_t cut = std::min<size_t>(e.State - 100u, e.SourcePath.size());
    const std::string inner = e.SourcePath.size() > cut + 1 ? e.SourcePath.substr(cut + 1) : std::string();
    SetPanelPathRaw(side, e.SourcePath.c_str());
    if (PanelServices().showPathInPanel)
        PanelServices().showPathInPanel(side, e.SourcePath.c_str(), static_cast<int>(cut));
    const std::string member = inner.empty() ? e.DisplayName : inner + "\\" + e.DisplayName;
    if (const tfilecollection* list = PanelFileList(side); list != nullptr && list->ArchivePathLen > 0)
        if (const int row = list->FindName(-1, member.c_str()); row >= 0)
            PanelListSetCaret(side, row);
    if (PanelServices().updatePanelStatus)
        PanelServices().updatePanelStatus(side);
    const PanelSide other = OtherSide(side);
    if (PanelState[other].ResultListMark == 0 && !PanelIsRemote(other))
        PostMessage(window, kReread, other == LeftPanel ? 1 : 2, 0);
}

}  // namespace

void ResetMainTimer()
{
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

void WatchTempFile(const char* copyName, HANDLE process, const char* sourcePath, DWORD copyTime, DWORD copySize,
                   const std::optional<kvhost::FileStamp>& copyIdentity, bool handleIsWindow)
{
    if (copyName == nullptr || copyName[0] == '\0')
        return;
    auto entry = std::make_unique<tdeleteitem>(copyName, sourcePath != nullptr ? sourcePath : "",
                                               static_cast<DWORD>(process), copyTime, copySize,
                                               handleIsWindow ? 1 : 0, "", "", "");
    entry->CopyIdentity = copyIdentity;
    // A copy started without a kept process handle has nothing to wait for.
    if (process == kStartedNoHandle || process == 0)
        entry->State = 1;
    TempFileWatchList.push_back(std::move(entry));
    if (!WatchTimerRunning)
        StartWatchTimer(MainFormHandle());
}

std::vector<std::string> WatchedCopyOrigins(std::uint64_t device, std::uint64_t inode)
{
    std::vector<std::string> origins;
    for (const auto& e : TempFileWatchList) {
        if (e->SourcePath.empty() || FromConnection(*e))
            continue;
        const std::optional<std::string> host = kvhost::HostPathOf(FullCopyName(e->CopyName));
        struct stat st {};
        if (host && ::stat(host->c_str(), &st) == 0 && std::uint64_t(st.st_dev) == device &&
            std::uint64_t(st.st_ino) == inode)
            origins.push_back(e->SourcePath);
    }
    return origins;
}

bool WatchesProgramCopies()
{
    return std::any_of(TempFileWatchList.begin(), TempFileWatchList.end(),
                       [](const auto& e) { return !IsPanelArchiveCopy(*e); });
}

void RemovePanelArchiveCopies(HWND window)
{
    // The innermost copy first: it goes back into the copy it was opened from before that one is
    // looked at. Timer 1 is stopped by the close, so nothing else walks the list meanwhile.
    for (size_t i = TempFileWatchList.size(); i-- > 0;) {
        if (i >= TempFileWatchList.size() || !IsPanelArchiveCopy(*TempFileWatchList[i]))
            continue;
        // A changed copy is packed back as leaving it does; one whose packing back failed (its
        // box said so) keeps the user's change and stays on disk.
        if (CheckChangedTempFile(*TempFileWatchList[i], window))
            DeleteCopy(FullCopyName(TempFileWatchList[i]->CopyName));
        TempFileWatchList.erase(TempFileWatchList.begin() + static_cast<long>(i));
    }
    DropEmptyWatchList();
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
    if (IsInsideTempFolder(kv.c_str()) && FsIsDirectory(kv.c_str())) {
        FsRmDir(kv.c_str());
        if (LastFileError == 0)
            TreeDirRemoved(kv.c_str());
    }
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
    const bool changed = !entry.SourcePath.empty() &&
                         ((entry.CopyTime != 0 && time != 0 && (time != entry.CopyTime || rec.SizeLow != entry.CopySize)) ||
                          Touched(entry.CopyIdentity, name));
    if (!changed)
        return true;
    if (FromConnection(entry)) {
        // The connections ask text 1229 and upload the copy back; without them (or when nothing
        // was uploaded) text 1230 asks whether the changed copy is kept.
        if (ConnectionServices().uploadChangedCopy &&
            ConnectionServices().uploadChangedCopy(window, entry.ConnectionName, entry.SourcePath, name, entry.DisplayName))
            return true;
        char text[1024];
        std::snprintf(text, sizeof text, LangStr(1230), name.c_str());
        return MessageBox(window, text, kProgramTitle, MB_YESNO | MB_ICONQUESTION) == IDNO;
    }
    std::string archive = entry.SourcePath;
    if (entry.State > 100 && static_cast<size_t>(entry.State - 100) < archive.size())
        archive.resize(static_cast<size_t>(entry.State - 100));
    return RepackIntoArchive(entry, archive, window);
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
        if (!IsPanelArchiveCopy(e)) {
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
        // The copy of an archive opened in a panel: gone with the archive view. A copy opened
        // from inside it waits for it: the inner one goes back into this one first.
        const PanelSide side = e.Kind & 1;
        const tfilecollection* list = PanelFileList(side);
        if ((list != nullptr && list->ArchiveKind != 0) || HasLaterPanelCopy(i, side)) {
            ++i;
            continue;
        }
        StopTimer(window, 1);
        WatchTimerRunning = 0;
        const std::string name = FullCopyName(e.CopyName);
        if (CheckChangedTempFile(e, window))
            DeleteCopy(name);
        if (ShowsCopyFolder(side, name) && PanelState[side].ViewMode != vmTree)
            ReturnToOuterArchive(window, side, e);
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
