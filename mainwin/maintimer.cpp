// The main window's checks of the watched temporary copies (timer 1): a copy whose program has
// ended is offered for repacking or upload when changed, and deleted with its emptied folders.
#include "mainwin/maintimer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "archive/arctemp.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/startup.h"
#include "foundation/treequeue.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/host/hostpath.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "remote/ftpcmds.h"

namespace {

constexpr const char* kProgramTitle = "Korvane";
constexpr UINT kReread = WM_USER + 3;    // WM_REREADPANELS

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
    return RepackWatchedCopy(entry, archive.c_str());
}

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
    ShowPathInPanel(side, e.SourcePath.c_str(), 0, static_cast<int>(cut), false);
    const std::string member = inner.empty() ? e.DisplayName : inner + "\\" + e.DisplayName;
    if (const tfilecollection* list = PanelFileList(side); list != nullptr && list->ArchivePathLen > 0)
        if (const int row = list->FindName(-1, member.c_str()); row >= 0)
            PanelListSetCaret(side, row);
    UpdatePanelStatus(side);
    const PanelSide other = OtherSide(side);
    if (PanelState[other].ResultListMark == 0 && !PanelIsRemote(other))
        PostMessage(window, kReread, other == LeftPanel ? 1 : 2, 0);
}

}  // namespace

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
        // The connections ask text 1229 and upload the copy back; when nothing was uploaded, text
        // 1230 asks whether the changed copy is kept.
        if (UploadChangedCopy(window, entry.ConnectionName, entry.SourcePath, name, entry.DisplayName))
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
        StopMainTimer(window, 1);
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
        StopMainTimer(window, 1);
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
