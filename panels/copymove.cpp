/*
 * Carries a copy, move/rename or shortcut request from the proposed target to the refreshed
 * panels. CopyMoveCommand asks the user and CopyDroppedFiles takes a drop without asking; both end
 * in CopyMoveFiles, which splits the target into folder and name mask, precounts the bytes and
 * keeps everything in one TCopyRun. RunSelection hands that run to RunCopyLoop and gets the row
 * events back through PanelEntryReport. FinishCopyMove has to follow the loop however it ended,
 * because the main window is disabled until then; BringPanelsUpToDate follows only a completed
 * run. The steps share ActivePanel, the panel's selection and LastFileError, which has to be read
 * right after the file call it belongs to.
 */
#include "panels/copymove.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/guardedtarget.h"
#include "foundation/inputdlg.h"
#include "foundation/inputdlg2.h"
#include "foundation/langunit.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/windowprogress.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "foundation/transferrate.h"
#include "panels/copyfile.h"
#include "panels/copyloop.h"
#include "panels/dirsize.h"
#include "panels/fileopservices.h"
#include "panels/inpcombo.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "panels/moverename.h"
#include "panels/overwrite.h"
#include "panels/overwriteask.h"
#include "panels/panelstatus.h"
#include "platform/dos/doskernel.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/sysinfo.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostcopy.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

// 1 while CopyMoveCommand has its target dialog on screen. It is cleared before the pending
// messages are processed, so a handler that runs then already sees the dialog as closed.
BYTE CopyDialogOpen = 0;

// ---- file-local helpers ----

namespace {

void ResetCopyMoveUnit() { CopyDialogOpen = 0; }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetCopyMoveUnit);

// The first count characters of a UTF-8 text.
std::string Utf8Left(const std::string& text, int count)
{
    // Steps over a lead byte and then over its continuation bytes (10xxxxxx), so the cut never
    // splits a character: with count 1, a text starting with C3 A9 keeps both bytes.
    size_t at = 0;
    for (int n = 0; at < text.size() && n < count; ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

bool IsDirectoryEntry(const tfileitem* entry) { return (entry->Attr & 0x10) != 0; }

bool IsParentEntry(const tfileitem* entry) { return entry->Name == ".."; }

void Warn(HWND owner, const std::string& text)
{
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, text.c_str(), kApplicationTitle, MB_ICONEXCLAMATION);
}

std::string Formatted(int number, const std::string& value)
{
    // The language text itself is the format, so it may hold one %s and no other conversion. A
    // longer result is cut at 1023 bytes.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, LangStr(number), value.c_str());
    return buffer;
}

std::string FormattedCount(int number, int count)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, LangStr(number), count);
    return buffer;
}

char DriveLetterOf(const std::string& path)
{
    // Upper case, so that two letters can be compared with ==. A path without a drive gives 0,
    // which callers use as "no drive"; two such paths therefore compare as the same drive.
    if (path.size() >= 2 && path[1] == ':')
        return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    return 0;
}

WPARAM SideBit(PanelSide side) { return side == LeftPanel ? RereadLeft : RereadRight; }

void PostReread(HWND main, WPARAM sides)
{
    // Posted, not sent: the panels are read again only when the main window gets back to its
    // messages, after the operation's own clean-up.
    if (main != 0 && sides != 0)
        PostMessage(main, WM_REREADPANELS, sides, 0);
}

void PostDriveLine(HWND main, PanelSide side)
{
    if (main != 0)
        PostMessage(main, WM_UPDATEDRIVEINFO, side == LeftPanel ? 1 : 0, 0);
}

bool ContainsIgnoringCase(const std::string& haystack, const std::string& needle)
{
    // An empty needle would be found in every text and cause needless re-reads, so it counts as
    // not contained.
    if (needle.empty())
        return false;
    return kvwin::LowerText(haystack).find(kvwin::LowerText(needle)) != std::string::npos;
}

// The drive's full current directory, ending in "\".
std::string CurrentDirOf(char letter)
{
    char buffer[512] = {0};
    // DOS drive numbers start at 1: 'A' gives 1, 'C' gives 3. Letter 0 passes 0, the current
    // drive.
    const BYTE drive = letter != 0 ? static_cast<BYTE>(letter - 'A' + 1) : 0;
    FsGetDir(buffer, drive, sizeof buffer);
    return PathWithBackslash(buffer);
}

// Everything one operation knows, built up by CopyMoveFiles. The list belongs to the panel and is
// null for a drop, whose entries are owned by dropped; the loop's LoopEntry pointers lead into one
// of the two, so both must stay unchanged while it runs.
struct TCopyRun {
    int kind = fokCopy;
    PanelSide side = 0;
    tfilecollection* list = nullptr;
    HWND main = 0;
    HWND progress = 0;
    std::string sourceDir;  // ends in "\"
    std::string targetDir;  // ends in "\"
    std::string mask;
    std::string filter;
    bool sameLocalDrive = false;
    bool twoBars = false;
    bool severalFiles = false;
    bool renameEach = false;
    int selectedCount = 0;
    BYTE viewMode = vmBrief;
    int visibleRows = 0;
    int cursorIndex = 0;
    DWORD flags = 0;
    std::int64_t runningTotal = 0;
    SpeedMeter stats{};
    std::string caption;
    // The entries of a drop from another program (no panel rows behind them); empty otherwise.
    std::vector<std::unique_ptr<tfileitem>> dropped;
};

// A filter that starts with '>' is not a list of masks: it is still handed to the loop, but
// selects no names here or in the precount.
bool FilterIsMaskList(const std::string& filter) { return !filter.empty() && filter[0] != '>'; }

// The panel's side of the loop: the entry being worked on is shown, the cursor follows an entry
// renamed or copied in its folder, and a done entry is deselected.
class PanelEntryReport : public EntryReport {
public:
    explicit PanelEntryReport(TCopyRun& run) : run_(run) {}
    void Starting(int index) override
    {
        if (index < 0)
            return;
        // Scrolls only in the full view and only when the row is out of sight: with top row 10 and
        // 20 visible rows, rows 10 to 29 stay put and row 30 becomes the new top.
        if (run_.viewMode == vmFull && run_.visibleRows > 0) {
            const int top = PanelListTopIndex(run_.side);
            if (index < top || index >= top + run_.visibleRows)
                PanelListSetTopIndex(run_.side, index);
        }
        PanelListSetCaret(run_.side, index);
        InvalidatePanelList(run_.side, nullptr, false);
    }
    void Renamed(int index, const std::string& source, const std::string& target, bool isDirectory) override
    {
        // cursorIndex goes by reference and may be moved one row down, so the next entry can match
        // as well: with the cursor on row 4 and rows 4 and 5 both renamed, it ends on row 6.
        if (index == run_.cursorIndex)
            FollowRenamedEntry(run_.cursorIndex, run_.selectedCount, run_.viewMode, source, target, isDirectory);
    }
    void Done(int index, bool) override
    {
        // Rows are deselected one by one, so after an early end the entries not reported as done
        // are still selected. A dropped name has index -1 and no row to deselect.
        if (index >= 0)
            PanelListSelect(run_.side, false, index);
    }

private:
    TCopyRun& run_;
};

// The entries the operation works on: the selected rows (or the dropped names), files passing
// the filter's masks.
std::vector<LoopEntry> EntriesOf(const TCopyRun& run)
{
    // The whole list is collected before the loop starts, because Done takes rows out of the
    // selection while the loop runs.
    std::vector<LoopEntry> entries;
    auto take = [&](int index, const tfileitem* entry) {
        // Folders pass whatever the filter says; the masks are tried on file names only.
        if (!IsDirectoryEntry(entry) && FilterIsMaskList(run.filter) &&
            !MatchMaskList(run.filter.c_str(), entry->Name.c_str()))
            return;
        entries.push_back({index, entry});
    };
    if (!run.dropped.empty()) {
        for (const auto& entry : run.dropped)
            take(-1, entry.get());
        return entries;
    }
    // Bounded by both counts, since the row number indexes the panel's list and the collection
    // alike. The ".." row is never worked on, even when selected.
    for (int i = 0; i < run.list->Count() && i < PanelListCount(run.side); ++i)
        if (PanelListIsSelected(run.side, i) && !IsParentEntry(run.list->At(i)))
            take(i, run.list->At(i));
    return entries;
}

// Step through the selection (or the dropped entries); false when the operation ended early.
bool RunSelection(TCopyRun& run)
{
    CopyLoop loop;
    loop.kind = run.kind;
    loop.sourceDir = run.sourceDir;
    loop.targetDir = run.targetDir;
    loop.mask = run.mask;
    loop.filter = run.filter;
    loop.sameLocalDrive = run.sameLocalDrive;
    loop.twoBars = run.twoBars;
    loop.severalFiles = run.severalFiles;
    loop.renameEach = run.renameEach;
    // The loop gets a pointer to the run's own meter, so the fields CopyMoveFiles prepared in it
    // are the ones in use.
    loop.stats = &run.stats;
    WindowProgress progress(run.progress);
    EngineRun engine(progress, RunStartFromFlags(run.flags));
    PanelEntryReport report(run);
    const bool completed = RunCopyLoop(engine, loop, EntriesOf(run), report);
    run.runningTotal = loop.runningTotal;
    return completed;
}

// After a full run: re-read what shows the target or the moved source, refresh drive lines.
void BringPanelsUpToDate(const TCopyRun& run)
{
    const PanelSide other = OtherSide(run.side);
    const std::string sourcePath = GetPanelPath(run.side);
    const std::string otherPath = GetPanelPath(other);
    std::string targetDir = run.targetDir;
    // "C:\WORK\" becomes "C:\WORK", so that a panel path without the closing backslash is still
    // found to contain it. A root such as "C:\" has three characters and keeps its backslash.
    if (targetDir.size() > 3 && targetDir.back() == '\\')
        targetDir.pop_back();
    std::string sourceDir = run.sourceDir;
    if (sourceDir.size() > 3 && sourceDir.back() == '\\')
        sourceDir.pop_back();
    WPARAM reread = 0;
    // After a move the source panel has lost entries and is always read again; after a copy only
    // when its path contains the target folder or it shows a tree. Otherwise a panel on the
    // target's drive just gets its drive line renewed, which is cheaper than a full read.
    if (run.kind == fokMove || ContainsIgnoringCase(sourcePath, targetDir) || PanelState[run.side].ViewMode == vmTree)
        reread |= SideBit(run.side);
    else if (DriveLetterOf(targetDir) == DriveLetterOf(sourcePath))
        PostDriveLine(run.main, run.side);
    // The other panel is also read when it shows the folder a move took entries from. Its drive
    // line depends on both drives, since a move changes the free space on each.
    if (ContainsIgnoringCase(otherPath, targetDir) || (run.kind == fokMove && ContainsIgnoringCase(otherPath, sourceDir)) ||
        PanelState[other].ViewMode == vmTree)
        reread |= SideBit(other);
    else if (DriveLetterOf(targetDir) == DriveLetterOf(otherPath) || DriveLetterOf(sourceDir) == DriveLetterOf(otherPath))
        PostDriveLine(run.main, other);
    PostReread(run.main, reread);
    // CopyMoveFiles made the target folder the current one; this goes back to the panel's folder.
    FsChDirPath(sourcePath.c_str());
}

}  // namespace

// ---- the unit's public functions ----

std::string ResolveCopyTarget(const std::string& typed, const std::string& panelPath, tfilecollection* list,
                              PanelSide side, int selectedCount)
{
    // With the panel in C:\WORK, "sub" becomes "C:\WORK\sub", "\tmp" becomes "C:\tmp" and an empty
    // text becomes "C:\WORK\". A text with a drive, or one starting with two backslashes, stays as
    // typed apart from its leading spaces and, without long names, its case.
    std::string target = LongNameMode == 0 ? kvwin::UpperText(typed) : typed;
    target.erase(0, target.find_first_not_of(' ') == std::string::npos ? target.size() : target.find_first_not_of(' '));
    const bool hasDrive = target.size() >= 2 && target[1] == ':';
    if (!hasDrive && (target.empty() || target[0] != '\\')) {
        std::string base = panelPath;
        // A row's name may itself hold a path. For a single entry "SUB\A.TXT" the typed "B.TXT"
        // then means "C:\WORK\SUB\B.TXT", so a rename stays in the entry's own folder.
        if (selectedCount == 1 && list != nullptr) {
            const int caret = PanelListCaretIndex(side);
            if (caret >= 0 && caret < list->Count()) {
                const std::string& name = list->At(caret)->Name;
                const size_t slash = name.rfind('\\');
                if (slash != std::string::npos)
                    base = EntryFullName(base, name.substr(0, slash));
            }
        }
        target = PathWithBackslash(base) + target;
    } else if (!hasDrive && target.size() >= 1 && target[0] == '\\' && (target.size() < 2 || target[1] != '\\')) {
        target = panelPath.substr(0, 2) + target;
    }
    return target;
}

namespace {

// Adds one entry of dir to the precount; false when Esc stopped the walk of a directory.
bool CountEntry(const std::string& dir, const tfileitem* entry, const std::string& masks, std::int64_t& total,
                DWORD& files)
{
    if (!IsDirectoryEntry(entry)) {
        if (masks.empty() || MatchMaskList(masks.c_str(), entry->Name.c_str())) {
            total += static_cast<std::int64_t>(entry->Size());
            ++files;
        }
        return true;
    }
    // A folder left out by the masks counts as nothing, and that is not a stop: the walk goes on
    // with the next entry.
    if (!masks.empty() && !MatchDirMaskList(masks.c_str(), entry->Name.c_str()))
        return true;
    std::int64_t bytes = 0, sourceRounded = 0, targetRounded = 0;
    DWORD dirFiles = 0, dirs = 0;
    if (!CountDirectoryTree(EntryFullName(dir, entry->Name).c_str(), masks.c_str(), bytes, dirFiles, dirs, sourceRounded,
                            targetRounded, 0, 0, false))
        return false;
    total += bytes;
    // The folder itself counts as one: a folder with a single file gives 2, which is enough for
    // the caller to treat the operation as one of several files.
    files += dirFiles + 1;
    return true;
}

// The dropped names that are plain entries of the folder, as entries with their sizes; a name
// with a path separator, a wildcard or a dot name came from outside and is left out.
std::vector<std::unique_ptr<tfileitem>> DroppedEntries(const TDroppedNames& dropped)
{
    std::vector<std::unique_ptr<tfileitem>> entries;
    for (const std::string& name : dropped.names) {
        // Only a bare name may pass, because it is appended to the folder as it stands and a
        // separator or wildcard would reach other entries.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/*?") != std::string::npos)
            continue;
        SearchRecord rec{};
        // The folder must already end in a backslash. The attribute mask includes the directory
        // bit 0x10, so dropped folders are found like files.
        FsFindFirst((dropped.folder + name).c_str(), 0x37, rec);
        // Read before FsFindClose, so that closing the search cannot replace the result. A name
        // that is not found is left out without a message.
        const bool found = LastFileError == 0;
        FsFindClose(rec);
        if (!found)
            continue;
        entries.push_back(std::make_unique<tfileitem>(name.c_str(), nullptr, rec.SizeLow, rec.SizeHigh, rec.Time, -1,
                                                      rec.Attr, 0, 0));
    }
    return entries;
}

}  // namespace

// A stopped count returns false with total at 0, while files keeps the number reached so far. A
// null list counts as empty and succeeds.
bool PrecountSelection(PanelSide side, tfilecollection* list, const std::string& filter, std::int64_t& total,
                       DWORD& files)
{
    const std::string masks = FilterIsMaskList(filter) ? filter : std::string();
    const std::string dir = PathWithBackslash(GetPanelPath(side));
    total = 0;
    files = 0;
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
        if (!PanelListIsSelected(side, i))
            continue;
        const tfileitem* entry = list->At(i);
        if (IsParentEntry(entry))
            continue;
        if (!CountEntry(dir, entry, masks, total, files)) {
            total = 0;
            return false;
        }
    }
    UpdatePanelStatus(side);
    return true;
}

void FollowRenamedEntry(int& cursorIndex, int selectedCount, BYTE viewMode, const std::string& source,
                        const std::string& target, bool isDirectory)
{
    const size_t sourceSlash = source.rfind('\\');
    const size_t targetSlash = target.rfind('\\');
    bool sameDir;
    if (viewMode == vmTree) {
        sameDir = source.find('\\') == target.find('\\');
    } else {
        sameDir = sourceSlash != std::string::npos && targetSlash != std::string::npos &&
                  strcasecmp(source.substr(0, sourceSlash).c_str(), target.substr(0, targetSlash).c_str()) == 0;
    }
    // A single entry that stays in its folder is found again by its new name after the re-read. In
    // the other cases the cursor just moves on to the next row.
    if (selectedCount == 1 && sameDir) {
        std::string name = targetSlash == std::string::npos ? target : target.substr(targetSlash + 1);
        // A file name without an extension is kept with a closing dot, "README" as "README."; a
        // folder name is left as it is.
        if (!isDirectory && name.find('.') == std::string::npos)
            name += '.';
        PendingFocusName = LongNameMode == 0 ? kvwin::LowerText(name) : name;
    } else {
        ++cursorIndex;
    }
}

void FinishCopyMove(HWND main, HWND& progress, int kind, int cursorIndex, bool endedEarly)
{
    // The main window has to be enabled before the progress window closes: with its owner still
    // disabled, Windows would activate some other program's window instead.
    ApplyQueuedTreeChanges();
    SetMouseCursor(IDC_ARROW);
    if (main != 0)
        EnableWindow(main, TRUE);
    RereadOnActivate = 0;  // the modal window took the activation: coming back reads no panel
    CloseProgressWindow(progress);
    if (kind == fokMove) {
        // A move can leave fewer rows than before, so the cursor is held within the list: position
        // 7 with five rows left becomes 4, and an empty list gives 0.
        const int last = PanelListCount(ActivePanel) - 1;
        PanelListSetCaret(ActivePanel, std::min(cursorIndex, std::max(last, 0)));
    }
    // After an early end it is not known here which folders changed, so both panels are read
    // again.
    if (endedEarly) {
        PostReread(main, RereadBoth);
        UndoCursorEntrySelection(ActivePanel);
    }
}

void CopyMoveFiles(int selectedCount, int kind, std::string& target, const std::string& filter, HWND main,
                   tfilecollection* list, BYTE viewActive, BYTE /*viewOther*/, int visibleRows, bool renameEach,
                   DWORD /*options*/, DWORD flags, const TDroppedNames* dropped)
{
    TCopyRun run;
    run.kind = kind;
    run.side = ActivePanel;
    run.list = list != nullptr ? list : PanelFileList(ActivePanel);
    run.main = main;
    run.filter = filter;
    run.flags = flags;
    run.renameEach = renameEach;
    run.selectedCount = selectedCount;
    run.viewMode = viewActive;
    run.visibleRows = visibleRows;
    // A drop works without a panel list, and the tests of run.list further down rely on it being
    // null. When none of its names is left there is nothing to do, and no window is opened.
    if (dropped != nullptr) {
        run.list = nullptr;
        run.dropped = DroppedEntries(*dropped);
        if (run.dropped.empty())
            return;
    } else if (run.list == nullptr) {
        return;
    }
    const std::string panelPath = GetPanelPath(ActivePanel);
    run.sourceDir = PathWithBackslash(dropped != nullptr ? dropped->folder : panelPath);
    if (kind == fokMove && dropped == nullptr && RefuseGuardedSelection(main, ActivePanel, run.list, panelPath)) {
        UndoCursorEntrySelection(ActivePanel);
        return;
    }

    std::string resolved = ResolveCopyTarget(target, panelPath, run.list, ActivePanel, selectedCount);
    // "C:OUT" is taken from the root, as "C:\OUT", and not from the drive's current folder.
    if (resolved.size() >= 2 && resolved[1] == ':' && resolved.size() > 2 && resolved[2] != '\\')
        resolved.insert(2, "\\");
    // "x\." is the folder itself; a trailing dot of a name is dropped only where Windows drops it
    // (8.3 names): a Linux name "name." is another name than "name".
    if (resolved.size() >= 3 && resolved.back() == '.' && resolved[resolved.size() - 2] != '.' &&
        (LongNameMode == 0 || resolved[resolved.size() - 2] == '\\'))
        resolved.pop_back();
    // The caller's string receives the resolved path, so target is an output as well as an input.
    target = resolved;

    char dir[260] = {0}, name[260] = {0}, ext[260] = {0};
    const bool wildcard = resolved.find_first_of("*?") != std::string::npos;
    bool isDirectory = false;
    if (!wildcard && !resolved.empty() && resolved.back() != '\\') {
        isDirectory = FsIsDirectory(resolved.c_str());
        // An existing folder normally means "put the entries in there". When it is the very entry
        // being worked on, the text is its new name instead; otherwise renaming SUB to SUB would
        // aim at SUB\SUB.
        if (isDirectory && selectedCount == 1 && run.list != nullptr) {
            const int caret = PanelListCaretIndex(ActivePanel);
            if (caret >= 0 && caret < run.list->Count() &&
                FsComparePaths(EntryFullName(run.sourceDir, run.list->At(caret)->Name).c_str(), resolved.c_str()) == 0)
                isDirectory = false;
        }
    }
    if (isDirectory) {
        std::snprintf(dir, sizeof dir, "%s\\", resolved.c_str());
    } else {
        FsSplitPath(resolved.c_str(), dir, name, ext);
        // Several entries cannot share one fixed name, so the target needs a wildcard or has to be
        // a folder; a device name is the exception, as it can take them one after another.
        if (selectedCount > 1 && !wildcard && !IsDosDeviceName(name)) {
            Warn(main, LangStr(68));
            return;
        }
    }
    std::string targetDir = dir[0] != 0 ? dir : run.sourceDir;
    FsChDirPath(targetDir.c_str());
    if (LastFileError != 0 && !FsIsDirectory(targetDir.c_str())) {
        Warn(main, Formatted(69, targetDir));
        return;
    }
    // The target was made the current folder above and is read back here as a full path. A path
    // without a drive letter cannot be asked for this way and is used as given.
    run.targetDir = CurrentDirOf(DriveLetterOf(targetDir));
    if (DriveLetterOf(targetDir) == 0)
        run.targetDir = PathWithBackslash(targetDir);

    const char sourceLetter = DriveLetterOf(run.sourceDir);
    const char targetLetter = DriveLetterOf(run.targetDir);
    // Netwarebugfix, when set, makes this true for any pair of drives. Without it, it is true only
    // for one and the same drive that is not remote.
    if (Netwarebugfix || targetLetter == 0 || targetLetter != sourceLetter)
        run.sameLocalDrive = Netwarebugfix;
    else
        run.sameLocalDrive = !IsDriveRemote(targetLetter);

    run.mask = std::string(name) + ext;
    if (run.mask.empty())
        run.mask = "*.*";
    // A colon inside the name is refused, but one at its very end passes, as in a device name like
    // "PRN:".
    const size_t colon = run.mask.find(':');
    if (colon != std::string::npos && colon + 1 < run.mask.size()) {
        Warn(main, Formatted(69, targetDir));
        return;
    }

    SetMouseCursor(IDC_WAIT);
    run.caption = LangStr(kind == fokCopy ? 664 : kind == fokMove ? 665 : 192);
    std::int64_t total = 0;
    DWORD files = 0;
    // Within one local drive a move only renames, so there is nothing to count and no space to
    // check.
    const bool moveWithinDrive = kind == fokMove && sourceLetter == targetLetter && run.sameLocalDrive;
    if (CountMarked && !moveWithinDrive && kind != fokShortcut) {
        if (run.list != nullptr) {
            // Stopping the count does not stop the operation: it goes on with the total unknown,
            // that is 0.
            if (!PrecountSelection(ActivePanel, run.list, filter, total, files))
                total = 0;
        } else {
            const std::string masks = FilterIsMaskList(filter) ? filter : std::string();
            for (const auto& entry : run.dropped)
                if (!CountEntry(run.sourceDir, entry.get(), masks, total, files)) {
                    total = 0;
                    break;
                }
        }
        run.severalFiles = files > 1;
        const DWORD freeBlocks = FsDiskFreeBlocks(run.targetDir.c_str());
        // Compares in blocks of 512 bytes, rounded up: 1000 bytes need (1000 + 511) / 512 = 2
        // blocks. Only when the whole does not fit is space checked file by file, since skipped or
        // replaced files may still make room.
        CheckFreeSpacePerFile = static_cast<std::uint64_t>(freeBlocks) < static_cast<std::uint64_t>((total + 511) / 512) ? 1 : 0;
    } else {
        CheckFreeSpacePerFile = 0;
        total = 0;
    }
    // Overrides the result above: no check per file when SizeCheck is 0 (a missing entry counts as
    // 1) or when the target drive is a network drive, type 4.
    if (GetPrivateProfileInt("Configuration", "SizeCheck", 1, SettingsFilePath) == 0 ||
        (targetLetter != 0 && GetDriveType(targetLetter - 'A') == 4))
        CheckFreeSpacePerFile = 0;

    // An operation that was not counted has severalFiles false, so there the number of selected
    // entries alone decides on the second bar.
    run.twoBars = run.severalFiles || selectedCount > 1;
    run.progress = OpenProgressWindow(main, run.twoBars ? 2 : 1, true);
    if (main != 0)
        EnableWindow(main, FALSE);
    SetWindowText(run.progress, run.caption.c_str());
    if (run.twoBars)
        ProgressSetTotal(run.progress, total);
    SpeedMeterInit(run.stats, 10);
    // The meter holds a bare pointer into run.caption, so the caption must not change or go away
    // while the progress window is in use.
    run.stats.callerFields[sfPrefix] = reinterpret_cast<std::intptr_t>(run.caption.c_str());
    run.stats.callerFields[sfOperationTotal] = total;
    run.cursorIndex = PanelListCaretIndex(ActivePanel);

    const bool completed = RunSelection(run);
    // Comes before the panels are brought up to date, and itself asks for a re-read of both when
    // the run ended early; so each outcome gets one kind of refresh.
    FinishCopyMove(main, run.progress, kind, run.cursorIndex, !completed);
    if (completed)
        BringPanelsUpToDate(run);
}

void CopyMoveCommand(int kind, const std::string& proposedTarget, HWND main, tfilecollection* list,
                     BYTE viewActive, BYTE viewOther, int visibleRows, bool fromMouse, bool smallDialog)
{
    SetErrorMode(0x8001);
    if (list == nullptr)
        list = PanelFileList(ActivePanel);
    // May select the cursor's entry for this operation only. The early returns below therefore
    // undo that selection, and a new one has to do the same.
    const int count = SelectCursorEntryIfNone(main, ActivePanel, list);
    if (count < 0)
        return;
    // A move or rename never takes the folder itself or a drive's root: said before the dialog.
    if (kind == fokMove && RefuseGuardedSelection(main, ActivePanel, list, GetPanelPath(ActivePanel))) {
        UndoCursorEntrySelection(ActivePanel);
        return;
    }
    std::string target = proposedTarget.substr(0, 259);
    if (LongNameMode == 0)
        target = kvwin::UpperText(target);
    // The small dialog opened from the keyboard starts with the bare entry name, so the entry
    // stays in its folder unless a path is typed.
    if (smallDialog && !fromMouse)
        target.clear();

    std::string entryName = "*.*";
    bool entryIsDir = false;
    const int caret = PanelListCaretIndex(ActivePanel);
    if (caret >= 0 && caret < list->Count() && PanelListIsSelected(ActivePanel, caret)) {
        entryName = EntryOwnName(list->At(caret)->Name);
        entryIsDir = IsDirectoryEntry(list->At(caret));
    }
    std::string prompt;
    // "D:\OUT" becomes "D:\OUT\*.*". An empty target would become "\*.*", the root of the drive,
    // and is cut back to "*.*".
    if (count > 1 || (entryIsDir && !target.empty())) {
        target = PathWithBackslash(target) + "*.*";
        if (target == "\\*.*")
            target = "*.*";
    } else {
        if (!target.empty())
            target = PathWithBackslash(target);
        target += entryName;
        std::string shown = entryName;
        if (inputdlg::CharCount(shown) > 25)
            shown = Utf8Left(shown, 25) + "...";
        prompt = Formatted(kind == fokCopy ? 106 : kind == fokMove ? 107 : 193, shown);
    }
    // Replaces the prompt with the one that gives the number of entries; it also covers a single
    // entry when the cursor stands on an unselected row and entryName stayed "*.*".
    if (target.find("*.*") != std::string::npos)
        prompt = FormattedCount(kind == fokCopy ? 96 : kind == fokMove ? 97 : 194, count);

    if (kind == fokShortcut) {
        const size_t slash = target.rfind('\\');
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        size_t dot = target.rfind('.');
        // A dot before the last backslash belongs to a folder: "D:\A.B\README" has no extension,
        // and the new one is added at its end.
        if (dot == std::string::npos || dot < start)
            dot = target.size();
        // The extension follows the case of the name: "NOTES.TXT" becomes "NOTES.DESKTOP",
        // "Notes.txt" becomes "Notes.desktop".
        const std::string base = target.substr(start, dot - start);
        // Shortcuts are .desktop files on this desktop.
        target = target.substr(0, dot) + (base == kvwin::UpperText(base) ? ".DESKTOP" : ".desktop");
    }

    std::string filter;
    DWORD flags = 0;
    ReadOverwriteConfirmations(flags);
    DWORD options = kind != fokShortcut && LongNameMode != 0 ? 1 : 0;
    bool renameEach = false;
    // Only a mouse action with MouseActions set to 0 goes ahead unasked; a command from the
    // keyboard always shows the dialog.
    const bool ask = !(fromMouse && GetPrivateProfileInt("Confirmation", "MouseActions", 1, SettingsFilePath) == 0);
    if (ask) {
        CopyDialogOpen = 1;
        WORD answer;
        if (!smallDialog) {
            answer = InpComboDialog(main, kApplicationTitle, LangStr(1342), prompt, target, filter, 259, options,
                                    true, flags, true, kind);
            if (flags == 0xFFFFFFFF)
                flags = 0;
        } else if (count > 1 || entryIsDir) {
            // The small dialog offers its check box only for several entries or a folder; ticked,
            // it has each entry's new name asked.
            int check = 0;
            answer = ShowCheckEditBox1(main, prompt.c_str(), kApplicationTitle, LangStr(1375), check, &target, 259, true);
            renameEach = check == 1;
        } else {
            answer = InputLineDialogTree(main, kApplicationTitle, prompt.c_str(), target, 259);
        }
        CopyDialogOpen = 0;
        ProcessPendingMessages();
        if (answer != 1) {
            UndoCursorEntrySelection(ActivePanel);
            return;
        }
    }
    // The selection is looked at again because messages were processed since it was counted, and
    // they may have changed it.
    if (PanelListSelCount(ActivePanel) == 0) {
        Warn(main, LangStr(122));
        UndoCursorEntrySelection(ActivePanel);
        return;
    }
    if (IsDosDeviceName(target.c_str()))
        target = std::string(DefaultDriveRoot) + target;
    CopyMoveFiles(count, kind, target, filter, main, list, viewActive, viewOther, visibleRows, renameEach, options,
                  flags);
}

void CopyDroppedFiles(int kind, const std::string& sourceDir, const std::vector<std::string>& names,
                      const std::string& target, HWND main)
{
    if (kind != fokCopy && kind != fokMove)
        return;
    SetErrorMode(0x8001);
    // DroppedEntries appends each name directly to this folder, so it must end in a backslash.
    TDroppedNames dropped{PathWithBackslash(sourceDir), names};
    DWORD flags = 0;
    ReadOverwriteConfirmations(flags);
    const DWORD options = LongNameMode != 0 ? 1 : 0;
    // Several names go through the "*.*" mask like a panel selection does.
    std::string typed = (PathWithBackslash(target) + "*.*").substr(0, 259);
    // The names' number stands in for the selected count, including names that are later left out.
    // The "*.*" makes the target a wildcard, so its folder must exist or CopyMoveFiles warns and
    // stops.
    CopyMoveFiles(static_cast<int>(names.size()), kind, typed, std::string(), main, nullptr,
                  PanelState[ActivePanel].ViewMode, PanelState[OtherSide(ActivePanel)].ViewMode, 0, false, options,
                  flags, &dropped);
}
