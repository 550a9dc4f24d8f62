// The list of watched temporary copies: what the units that hand copies out add to it.
#include "foundation/watchlist.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "foundation/programstart.h"
#include "foundation/startup.h"
#include "foundation/treequeue.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/codepage.h"
#include "platform/win16/timers.h"

std::vector<std::unique_ptr<tdeleteitem>> TempFileWatchList;
// Set once SetTimer has succeeded; WatchTempFile starts the timer only while this is 0.
BYTE WatchTimerRunning = 0;
BYTE DeviceChangeMark = 0;

namespace {

// A new main window starts without watched copies and without timer 1.
const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ResetMainTimer);

void TimerState(UINT id, bool running)
{
    if (MainFormPort().timerState)
        MainFormPort().timerState(id, running);
}

}  // namespace

// Leaves WatchTimerRunning alone, so whoever stops timer 1 must clear it too, or WatchTempFile
// would not start the timer again.
void StopMainTimer(HWND window, UINT id)
{
    KillTimer(window, id);
    TimerState(id, false);
}

void StartWatchTimer(HWND window)
{
    // Without a window, or when SetTimer fails, the flag stays as it was and the next
    // WatchTempFile tries again.
    if (window != 0 && SetTimer(window, 1, 1000, nullptr) != 0) {
        WatchTimerRunning = 1;
        TimerState(1, true);
    }
}

std::string FullCopyName(const std::string& name)
{
    // A name with a drive or a leading "\\" is already full; "a.txt" is taken as lying in the
    // program's temporary folder.
    const bool drive = name.size() >= 2 && name[1] == ':';
    if (drive || name.rfind("\\\\", 0) == 0)
        return name;
    return ProgramTempFolder() + "\\" + name;
}

bool FromConnection(const tdeleteitem& entry)
{
    // A digit in place of the drive letter, as in "3:\x", marks a source on a connection.
    return entry.SourcePath.size() >= 2 && std::isdigit(static_cast<unsigned char>(entry.SourcePath[0])) &&
           entry.SourcePath[1] == ':';
}

bool IsPanelArchiveCopy(const tdeleteitem& e) { return e.Program == 0 && e.State > 100; }

// Only forgets the state; a timer still set is not killed here.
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
    // The name must go on past the folder and its '\': with the folder "C:\T", both "C:\T\" and
    // "C:\T2\a" are refused. The folder part is compared without case.
    if (temp.empty() || p.size() <= temp.size() + 1 || kvwin::LowerText(p.substr(0, temp.size())) != kvwin::LowerText(temp) ||
        p[temp.size()] != '\\')
        return false;
    // No "." or ".." component may lead back out.
    for (size_t start = temp.size() + 1; start <= p.size();) {
        const size_t end = std::min(p.find('\\', start), p.size());
        const std::string part = p.substr(start, end - start);
        // The loop still runs with start at p.size(), so a trailing '\' yields an empty part and
        // is refused, as is a doubled one.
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
        // lstat looks at the component itself, not at what it leads to. A name that does not exist
        // passes; only a link found here refuses the path.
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
        // Copies are matched by device and inode, so another spelling or a link to the same file
        // counts as well. A copy that is gone is passed over.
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

// Does nothing while an entry remains, so the timer and the folder outlast the last watched copy.
void DropEmptyWatchList()
{
    if (!TempFileWatchList.empty())
        return;
    std::vector<std::unique_ptr<tdeleteitem>>().swap(TempFileWatchList);
    if (MainFormHandle() != 0)
        StopMainTimer(MainFormHandle(), 1);
    WatchTimerRunning = 0;
    const std::string kv = ProgramTempFolder() + "\\_kv";
    // Refused when no temporary folder is known or _kv is itself a link.
    if (IsInsideTempFolder(kv.c_str()) && FsIsDirectory(kv.c_str())) {
        FsRmDir(kv.c_str());
        // LastFileError must be read right after FsRmDir, before another file call can change it;
        // the tree is told only when the removal succeeded.
        if (LastFileError == 0)
            TreeDirRemoved(kv.c_str());
    }
}
