// Reading a panel.
#include "panels/panelread.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/placehistory.h"
#include "foundation/drivebar.h"
#include "foundation/fileio.h"
#include "foundation/filelistbox.h"
#include "foundation/ftptoolbar.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg2.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/mainform.h"
#include "foundation/mainprocs.h"
#include "foundation/masks.h"
#include "foundation/netdrives.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/selection.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "panels/drivelist.h"
#include "archive/arctype.h"
#include "panels/panelarchive.h"
#include "panels/paneldraw.h"
#include "panels/panelcriteria.h"
#include "panels/panelstatus.h"
#include "panels/treefile.h"
#include "panels/treeview.h"
#include "panels/typedpath.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"

// ---- types ----

namespace {

// Longest path text a read works with: MAX_PATH less the terminating zero. ReadPanelDir cuts its
// argument to this length, and a branch listing stops descending once a directory path reaches it.
constexpr size_t kPathRoom = 259;
// These two codes can also come from a place that exists but has no entries, such as an empty
// drive root, so a read goes on after them even for a caller that wants to fail quietly.
constexpr WORD kNoMoreEntries = 18;
constexpr WORD kFileNotFound = 2;
constexpr WORD kAccessDenied = 5;

// The state one ReadPanelDir call shares with its branch listing.
struct TReadContext {
    std::string target;              // the directory listed, with a trailing "\"
    std::string masks;               // the filter as a mask list (";" turned into blanks)
    std::unique_ptr<TPanelCriteria> criteria;
    std::vector<tfileitem*> entries; // collected first, sorted once at the end
    // Raised before use, so the first entry of the top level gets 1. Files found below it by a
    // branch listing carry the current number without raising it.
    std::int64_t readNumber = 0;
    bool allFiles = false;
    // Set by Esc and also handed by reference to the criteria match. An aborted read still sorts
    // and shows what was collected so far.
    bool abort = false;
    // Turns false when the list refused an entry. ReadPanelDir tells the user only after the
    // incomplete list is on screen.
    bool allStored = true;
    bool escReleased = false;
    bool shareTest = false;          // directories may be asked whether they are shared
    BYTE attrMask = 0x21;
};

// Owns the collected entries until they move into a list.
struct TEntryGuard {
    // A reference to the vector in TReadContext, so the guard must be declared after the context
    // and die before it. On the normal path MoveEntriesSorted has emptied the vector and nothing
    // is left to delete; after an early return or an exception the entries are freed here.
    std::vector<tfileitem*>& entries;
    ~TEntryGuard()
    {
        for (tfileitem* e : entries)
            delete e;
        entries.clear();
    }
};

// Closes a search when it leaves scope.
struct TSearchGuard {
    SearchRecord rec{};
    // Must be set only after a successful FsFindFirst and reset by whoever closes the search
    // early, otherwise the search would be closed twice.
    bool open = false;
    ~TSearchGuard()
    {
        if (open)
            FsFindClose(rec);
    }
};

// The hourglass for the time of a read.
struct TWaitCursor {
    TWaitCursor() { SetCursor(LoadCursor(0, IDC_WAIT)); }
    ~TWaitCursor() { SetCursor(LoadCursor(0, IDC_ARROW)); }
};

// ---- helpers ----

bool StartsWithDrive(const std::string& s)
{
    // The cast matters: passing a negative char to isalpha is undefined behaviour, and names may
    // hold characters above 127.
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// True for "c:\" only in that exact form; "c:" without the backslash and a UNC share do not count.
bool IsDriveRoot(const std::string& s) { return s.size() == 3 && StartsWithDrive(s) && s[2] == '\\'; }

// Removes a single trailing backslash and leaves a lone "\" alone. "c:\" becomes "c:", which means
// the current directory of the drive, so callers that need the root test for a length above 3
// first.
std::string WithoutBackslash(std::string s)
{
    if (s.size() > 1 && s.back() == '\\')
        s.pop_back();
    return s;
}

// Esc ends a listing once it has been seen released: an Esc already held when the read starts
// does not abort it.
bool EscapeAbort(TReadContext& ctx)
{
    // The high bit tells whether the key is down at this moment. It is read without the message
    // queue, which is not pumped while the loop runs.
    const bool down = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
    if (!down)
        ctx.escReleased = true;
    else if (ctx.escReleased)
        ctx.abort = true;
    return ctx.abort;
}

BYTE FlagsOf(const SearchRecord& rec)
{
    BYTE flags = 0;
    // Encryption and compression are reported only in long name mode, the reparse flag in both
    // modes.
    if (LongNameMode) {
        if (rec.Attr32 & faEncrypted32)
            flags |= efEncrypted;
        if (rec.Attr32 & faCompressed32)
            flags |= efCompressed;
    }
    if (rec.Attr32 & faReparse32)
        flags |= efReparse;
    return flags;
}

bool FileAccepted(TReadContext& ctx, const SearchRecord& rec, const char* name, BYTE attr)
{
    // The order matters: "*.*" lets each file through without a match, criteria take precedence
    // over masks, and the mask list is the last resort.
    if (ctx.allFiles)
        return true;
    if (ctx.criteria)
        return ctx.criteria->Matches(ctx.target.c_str(), name, rec.Time, rec.Size(), attr,
                                     (rec.Attr32 & faCompressed32) != 0, (rec.Attr32 & faEncrypted32) != 0, ctx.abort);
    return MatchMaskList(ctx.masks.c_str(), name);
}

// Decides only whether a branch listing descends into a directory. An ordinary listing shows
// directories whatever the filter says.
bool DirectoryAccepted(TReadContext& ctx, const char* name)
{
    if (ctx.criteria)
        return ctx.criteria->MatchesDirectory(name);
    return MatchDirMaskList(ctx.masks.c_str(), name);
}

// From here the vector owns the entry, until MoveEntriesSorted hands it to a list or deletes it.
void Collect(TReadContext& ctx, tfileitem* entry) { ctx.entries.push_back(entry); }

// One level of a branch listing: files with their path relative to the start directory.
void ReadPanelBranchLevel(TReadContext& ctx, const std::string& fullPath, const std::string& relPath)
{
    // The length test also bounds the recursion, since each level makes the path longer.
    if (!ctx.allStored || ctx.abort || fullPath.size() >= kPathRoom)
        return;
    TSearchGuard search;
    // The directory bit is added whatever the user's attribute mask says, since without it the
    // search would not return the subdirectories to descend into.
    FsFindFirst((fullPath + "*.*").c_str(), static_cast<WORD>(ctx.attrMask | faDirectory), search.rec);
    // LastFileError is shared by the file calls, so the result has to be taken before another one
    // is made.
    search.open = LastFileError == 0;
    // LastFileError is read right after FsFindNext, so errors left behind by a nested level cannot
    // end this loop. A "continue" passes through the same step.
    for (bool more = search.open; more; FsFindNext(search.rec), more = LastFileError == 0) {
        // Leaving here lets the guard of each open level close its own search while the recursion
        // unwinds.
        if (EscapeAbort(ctx) || !ctx.allStored)
            return;
        const SearchRecord& rec = search.rec;
        const BYTE attr = static_cast<BYTE>(rec.Attr & 0x7F);
        if (IsDotOrDotDot(rec.Name))
            continue;
        // Directories are descended into but get no entry of their own; a branch list consists of
        // files and the ".." of the top level.
        if (attr & faDirectory) {
            // A link is never followed: a branch stays inside the directory it lists.
            if ((rec.Attr32 & faReparse32) == 0 && DirectoryAccepted(ctx, rec.Name))
                ReadPanelBranchLevel(ctx, fullPath + rec.Name + "\\", relPath + rec.Name + "\\");
            continue;
        }
        if (!FileAccepted(ctx, rec, rec.Name, attr))
            continue;
        // With the start directory "c:\work\", the file a.txt in its subdirectory src has relPath
        // "src\" and is listed as "src\a.txt".
        const std::string name = relPath + rec.Name;
        Collect(ctx, new tfileitem(name.c_str(), nullptr, rec.SizeLow, rec.SizeHigh, rec.Time, ctx.readNumber,
                                   attr, static_cast<BYTE>(FlagsOf(rec) & (efEncrypted | efCompressed)), 0));
    }
}

// The ".." entry a listing adds itself when the search gave none.
tfileitem* MakeParentEntry(const std::string& target)
{
    const std::string dir = WithoutBackslash(target);
    SearchRecord rec{};
    // Stays in place as the time when the directory is a root or its lookup fails.
    DWORD time = 0xFFFFFFFE;
    BYTE attr = faDirectory;
    if (!IsRootPath(dir.c_str())) {
        FsFindFirst(dir.c_str(), faAnyFile & ~faVolumeID, rec);
        if (LastFileError == 0) {
            // The directory bit is forced so that ".." is handled as a directory whatever the
            // search reported.
            attr = static_cast<BYTE>((rec.Attr & 0x7F) | faDirectory);
            time = rec.Time;
        }
        FsFindClose(rec);
    }
    return new tfileitem("..", nullptr, 0, 0, time, 0, attr, 0, 0);
}

void MoveSortedInto(tfilecollection& list, TReadContext& ctx)
{
    if (!MoveEntriesSorted(list, ctx.entries))
        ctx.allStored = false;
}

// The entry loop of the top level.
void ReadEntries(TReadContext& ctx, SearchRecord& rec, bool& branch, bool& dotDotSeen)
{
    // A drive root has no parent, so a ".." that a file system reports there is dropped.
    const bool root = IsDriveRoot(ctx.target);
    // The first record is already in rec from the caller's FsFindFirst. The loop starts only if
    // LastFileError is zero on entry, so the last file call before it must have succeeded.
    for (bool more = LastFileError == 0; more; FsFindNext(rec), more = LastFileError == 0) {
        if (EscapeAbort(ctx))
            break;
        BYTE attr = static_cast<BYTE>(rec.Attr & 0x7F);
        const bool dotDot = std::strcmp(rec.Name, "..") == 0;
        // The bit is set by hand so that ".." skips the file filter below even if the search
        // returned it without the directory attribute.
        if (dotDot)
            attr |= faDirectory;
        const bool dir = (attr & faDirectory) != 0;
        if (std::strcmp(rec.Name, ".") == 0)
            continue;
        if (dotDot) {
            // Only the first ".." is kept. The flag is set at a drive root too; the caller uses it
            // to decide whether to add a parent entry itself.
            const bool first = !dotDotSeen;
            dotDotSeen = true;
            if (!first || root)
                continue;
        }
        // In a branch listing the files of a subdirectory take the place of its entry, while ".."
        // is kept so that the user can still go up.
        if (branch && dir && !dotDot) {
            if ((rec.Attr32 & faReparse32) == 0 && DirectoryAccepted(ctx, rec.Name))
                ReadPanelBranchLevel(ctx, ctx.target + rec.Name + "\\", std::string(rec.Name) + "\\");
            continue;
        }
        if (!dir && !FileAccepted(ctx, rec, rec.Name, attr))
            continue;
        BYTE flags = FlagsOf(rec);
        // The share query comes last in the condition, so it is made only for real directories and
        // only where the read enabled it.
        if (dir && !dotDot && ctx.shareTest && IsSharedDirectory(ctx.target.c_str(), rec.Name))
            flags |= efShared;
        std::string name = rec.Name;
        // Without long names the names are shown in lower case. This happens after filtering,
        // which saw the name as the search returned it.
        if (!LongNameMode)
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // For "..", "a" and "b" the numbers are 0, 1 and 2.
        const std::int64_t number = dotDot ? 0 : ++ctx.readNumber;
        Collect(ctx, new tfileitem(name.c_str(), rec.ShortName, dir ? 0 : rec.SizeLow, rec.SizeHigh, rec.Time,
                                   number, attr, flags, 0));
        // The criteria match may have set the flag while judging this entry. The entry is kept and
        // the loop ends.
        if (ctx.abort)
            break;
    }
}

void SelectDriveEntry(PanelSide side, char letter)
{
    if (TComboBox* combo = PanelState[side & 1].Controls.DriveCombo) {
        const std::string text = DriveEntryText(letter);
        // If no entry has this text the selection stays as it was, so a caller must compare the
        // shown text to learn whether the drive was found.
        for (int i = 0; i < combo->ItemCount(); ++i)
            if (combo->Item(i) == text) {
                combo->SetItemIndex(i);
                return;
            }
    }
}

void RepaintDriveCombo(PanelSide side)
{
    if (TComboBox* combo = PanelState[side & 1].Controls.DriveCombo)
        combo->Invalidate();
}

// Total failure: nothing could be entered.
void ShowDriveNotFound(PanelSide side)
{
    TPanelState& p = PanelState[side & 1];
    // An empty list rather than none, because the display code that follows dereferences FileList.
    p.FileList = std::make_unique<tfilecollection>(1, 100, p.SortColumn, p.Descending != 0, SortDirsByName, 0, 0);
    // ListingCheckValueOf never returns 0, so the next successful read counts as changed and is
    // displayed.
    p.ListingCheckValue = 0;
    PanelListReset(side);
    SetInfoLabel(side, LangStr(53));
    SetPanelPathRaw(side, "");
    UpdatePanelStatus(side);
    RepaintDriveCombo(side);
    MessageBeep(MB_ICONHAND);
}

// The parents of a path that vanished, up to its root; the first that can be entered.
bool EnterParent(std::string& target)
{
    std::string dir = WithoutBackslash(target);
    // For "c:\a\b\" this tries "c:\a", then "c:\". A path that is itself a root never enters the
    // loop, so the caller goes on to ask for a drive.
    while (!IsRootPath(dir.c_str()) && !IsUncServerPath(dir.c_str())) {
        const size_t slash = dir.rfind('\\');
        if (slash == std::string::npos)
            return false;
        dir.resize(slash);
        // "c:" alone would mean the current directory of that drive, so the backslash is put back
        // to name the root.
        if (dir.size() == 2 && StartsWithDrive(dir))
            dir += '\\';
        FsChDirPathRemember(dir.c_str());
        if (LastFileError == 0) {
            target = NonEmptyPathWithBackslash(dir);
            return true;
        }
        // Cutting "c:\" once more would only give "c:\" again, so the climb has to end here.
        if (IsDriveRoot(dir))
            return false;
    }
    return false;
}

// The drive itself is gone: the user picks another drive, or Cancel goes back. False when the
// read fails.
bool AskForDrive(std::string& target, const std::string& oldPath)
{
    bool ok = false;
    // While the dialog is open, messages are still handled and could start another read;
    // ReadPanelDir returns at once as long as this is set. Each way out of the loop passes the
    // reset below.
    PanelReadBusy = 1;
    char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(target[0])));
    for (;;) {
        MessageBeep(0);
        // Moves the current directory off the vanished drive before the dialog opens.
        FsChDir(DefaultDriveRoot);
        const WORD answer = ShowDriveNotFoundDialog(drive);
        if (answer == 1 && std::isalpha(static_cast<unsigned char>(drive))) {
            char candidate[MAX_PATH] = {drive, ':', '\\', 0};
            FsChDir(DefaultDriveRoot);
            // Zero means success. The directory is taken from the buffer after the call, not from
            // the letter that was put in. If the switch fails, the loop asks again.
            if (FsSwitchToDir(candidate, MAX_PATH - 1) == 0) {
                target = NonEmptyPathWithBackslash(candidate);
                ok = true;
                break;
            }
            continue;
        }
        FsChDir(DefaultDriveRoot);
        // Going back makes sense only if the old path lies on another drive. With target "d:\x\"
        // the old path "c:\work" is tried, but "d:\y" is not, as that drive has just failed.
        if (!oldPath.empty() && AsciiUpperChar(oldPath[0]) != AsciiUpperChar(target[0])) {
            char back[MAX_PATH] = {0};
            std::strncpy(back, oldPath.c_str(), MAX_PATH - 1);
            if (FsSwitchToDir(back, MAX_PATH - 1) == 0) {
                target = NonEmptyPathWithBackslash(back);
                ok = true;
            } else {
                // The old directory is gone as well, so the root of the default drive is the last
                // attempt before the read gives up.
                char root[MAX_PATH] = {0};
                std::strncpy(root, DefaultDriveRoot, MAX_PATH - 1);
                if (FsSwitchToDir(root, MAX_PATH - 1) == 0) {
                    target = NonEmptyPathWithBackslash(root);
                    ok = true;
                }
            }
        }
        break;
    }
    PanelReadBusy = 0;
    return ok;
}

// A folder that is there but may not be listed says so: the panel would otherwise just stay where
// it was, and the user would not learn why.
void ShowUnreadableFolder(const std::string& target)
{
    char text[1024] = "";
    FormatWithShortPath(text, LangStr(64), WithoutBackslash(target).c_str());
    LastFileError = 0;
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(MainFormHandle(), text, kApplicationTitle, MB_OK | MB_ICONEXCLAMATION);
}

// Step 10 of a read: the probe failed. 1 = go on listing target, 0 = done (true), -1 = the read
// fails quietly (false).
int RecoverFromFailedProbe(PanelSide side, std::string& target, const std::string& filter, const std::string& path,
                           const std::string& oldPath, WORD probeError, bool keep, bool failQuietly, bool& branch)
{
    TPanelState& p = PanelState[side & 1];
    // A folder that is there but may not be listed says so, also to a caller that fails quietly
    // (opening a folder with Enter): the panel stays where it was, and the user learns why.
    const bool unreadableFolder =
        probeError == kAccessDenied && FsPathKind(WithoutBackslash(target).c_str()) == 2;
    // "No more entries" and "file not found" pass even for a quiet caller, because the target may
    // be an archive or an empty root. Other errors, such as access denied, end the read here with
    // the panel unchanged.
    if (failQuietly && probeError != kNoMoreEntries && probeError != kFileNotFound) {
        if (unreadableFolder)
            ShowUnreadableFolder(target);
        return -1;
    }
    // A path into the archive the panel shows already.
    std::string file = WithoutBackslash(target);
    // Path inside the archive; empty stands for its top level.
    std::string inner;
    const size_t archiveLen = p.FileList ? p.FileList->ArchivePathLen : 0;
    // With the archive "c:\a.zip" open (length 8) and the target "c:\a.zip\docs\x\", file becomes
    // "c:\a.zip" and inner "docs\x". The sizes are tested first so that the comparison stays
    // within both strings.
    if (archiveLen > 0 && p.Path.size() >= archiveLen && file.size() >= archiveLen &&
        StrLCompNoCase(p.Path.c_str(), file.c_str(), static_cast<int>(archiveLen)) == 0) {
        if (file.size() > archiveLen + 1)
            inner = WithoutBackslash(file.substr(archiveLen + 1));
        file.resize(archiveLen);
    }
    // A drive root cannot be an archive, so it is not probed for one.
    if (!IsDriveRoot(target)) {
        const int kind = FsPathKind(file.c_str());
        // With ZipMagic set, only a path of kind 1 is tested for an archive type; otherwise the
        // type test alone decides.
        const bool qualifies = ZipMagic ? kind == 1 : true;
        const int type = qualifies ? static_cast<int>(GetArchiveType(file.c_str())) : 0;
        if (type != 0) {
            // The archive reader fills the panel itself, hence the result 0: ReadPanelDir must not
            // list anything more and reports success.
            ReadPanelArchive(type, file.c_str(), inner.c_str(), filter.c_str(), side, keep, branch);
            RepaintDriveCombo(side);
            return 0;
        }
    }
    if (unreadableFolder)
        ShowUnreadableFolder(target);
    if (probeError != kNoMoreEntries && probeError != kFileNotFound)
        FsChDir(DefaultDriveRoot);
    char work[MAX_PATH] = {0};
    std::strncpy(work, WithoutBackslash(target).c_str(), MAX_PATH - 1);
    // The folder can be entered although the probe found nothing, as with an empty drive root, so
    // the listing goes on there.
    if (FsSwitchToDir(work, MAX_PATH - 1) == 0) {
        target = NonEmptyPathWithBackslash(work);
    } else {
        // The read now ends up somewhere else. Listing the whole tree below a parent or another
        // drive is not what was asked for, so the branch listing is dropped.
        branch = false;
        if (!EnterParent(target) && !AskForDrive(target, oldPath)) {
            ShowDriveNotFound(side);
            return 0;
        }
    }
    // The switch may also succeed on a different drive than requested; there a branch listing
    // would cover the wrong tree.
    if (branch && !path.empty() && AsciiUpperChar(path[0]) != AsciiUpperChar(target[0]))
        branch = false;
    return 1;
}

}  // namespace

// ---- list building ----

bool MoveEntriesSorted(tfilecollection& list, std::vector<tfileitem*>& entries)
{
    // Sorting once up front lets most insertions be plain appends, instead of a search and a shift
    // for each entry.
    list.SortEntries(entries);
    bool allStored = true;
    // Raises the limit in one step for all new entries. The count is capped before the cast, as a
    // size_t may not fit into an int.
    list.CollectionSetLimit(list.Count() + static_cast<int>(std::min<size_t>(entries.size(), INT32_MAX - 1)));
    for (tfileitem*& e : entries) {
        // In order already: each entry goes to the end, where the list's own search would put it.
        const bool last = list.Count() == 0 || list.CompareFileItems(list.At(list.Count() - 1), e) <= 0;
        const bool stored = last ? list.CollectionAtInsert(list.Count(), e) : list.Insert(e) >= 0;
        // Appending through CollectionAtInsert needs the totals updated by hand here. Entries that
        // went through Insert are left out of this step.
        if (stored && last) {
            if (!e->IsDirectory())
                ++list.FileCount;
            list.TotalSize += static_cast<std::int64_t>(e->Size());
            if (!list.NamesHavePaths && list.ArchivePathLen == 0 && e->IsDirectory() &&
                e->Name.find('\\') != std::string::npos)
                list.NamesHavePaths = true;
        }
        // Ownership has been given up by the vector, so an entry the list refuses must be deleted
        // here or it would leak.
        if (!stored) {
            delete e;
            allStored = false;
        }
        // Cleared one by one so that the caller's guard cannot delete a stored entry if a later
        // step throws.
        e = nullptr;
    }
    entries.clear();
    return allStored;
}

// ---- check values ----

std::int32_t ListingCheckValueOf(const tfilecollection& list)
{
    // ReadPanelDir treats -1 as changed, so an empty listing is displayed anew on each read.
    if (list.Count() == 0)
        return -1;
    DWORD value = 0xFFFFFFFFu;
    // Each result seeds the next, so the value depends on the order of the entries as well as on
    // their contents.
    for (int i = 0; i < list.Count(); ++i)
        value = ChecksumFileItem(*list.At(i), value);
    // Zero is reserved for "no valid listing" and is moved to 1. A checksum of 0xFFFFFFFF becomes
    // -1, which merely costs an unneeded redisplay.
    return value == 0 ? 1 : static_cast<std::int32_t>(value);
}

// ---- reading ----

bool ReadPanelDir(const char* path, const char* filter, PanelSide side, bool keepPosition, bool failQuietly,
                  bool branch)
{
    // True is returned although nothing was read, so callers cannot take the result as proof of a
    // new listing.
    if (PanelReadBusy || path == nullptr || path[0] == '\0')
        return true;
    side &= 1;
    TPanelState& p = PanelState[side];
    const std::string pathText = std::string(path).substr(0, kPathRoom);
    const std::string filterText = filter != nullptr ? filter : "*.*";
    std::string target = pathText;
    if (StartsWithDrive(target) && !IsDriveAllowed(target[0]))
        target = DefaultDriveRoot;
    // Tested on the text passed in, not on target, which the drive check may have replaced.
    if (IsConnectionPath(pathText.c_str())) {
        // A connection cannot be shown as a tree here, so the mode is changed before the remote
        // panel is loaded.
        if (p.ViewMode == vmTree)
            p.ViewMode = vmFull;
        if (ConnectionServices().loadRemotePanel &&
            ConnectionServices().loadRemotePanel(PanelMainWindow(), pathText.c_str(), side, keepPosition))
            return true;
        // The connection could not be shown. The read falls back to the side's last local path and
        // continues as an ordinary local read.
        char local[MAX_PATH];
        GetLastLocalPath(side, local);
        target = local;
        if (!ConnectionServices().openSlotMask || ConnectionServices().openSlotMask() == 0)
            RemoveFtpToolbar();
    }
    // The tree reader takes over completely; filter, failQuietly and branch have no effect in this
    // mode.
    if (p.ViewMode == vmTree) {
        ReadPanelTree(target.c_str(), side, keepPosition);
        return true;
    }
    TPanelPosition position;
    std::string oldPath = GetPanelFullPath(side);
    // False only if both paths start with the same letter, whatever its case, and a non-empty list
    // is shown. The target is not expanded yet, so a relative "..\x" counts as a change.
    const bool driveChanged = !(!oldPath.empty() && !target.empty() &&
                                AsciiUpperChar(oldPath[0]) == AsciiUpperChar(target[0]) &&
                                p.FileList && p.FileList->Count() > 0);
    // Turns "d:" into "d:\", so that typing a drive goes to its root and not to the drive's
    // current directory.
    if (AlwaysToRoot && target.size() == 2 && StartsWithDrive(target))
        target += '\\';
    // Relative targets are expanded against this path, so the process's current directory stands
    // in when the panel has none.
    if (oldPath.empty()) {
        char cur[MAX_PATH] = {0};
        FsGetDir(cur, 0, MAX_PATH - 1);
        oldPath = cur;
    }
    char expanded[kPathRoom + 1] = {0};
    std::strncpy(expanded, target.c_str(), kPathRoom);
    if (!ExpandPanelPath(expanded, oldPath.c_str(), static_cast<int>(kPathRoom), side))
        return true;  // a path beyond its room is refused (with a beep), nothing changes
    target = NonEmptyPathWithBackslash(expanded);
    TWaitCursor wait;
    TReadContext ctx;
    TEntryGuard entriesGuard{ctx.entries};
    ctx.attrMask = ShowHiddenSystem;
    TSearchGuard search;
    // The starting value matters with oldstyledir: the probe is skipped and the read goes through
    // RecoverFromFailedProbe, which switches to the directory first. The search is then made
    // afterwards.
    WORD probeError = kNoMoreEntries;
    if (!oldstyledir) {
        FsFindFirst((target + "*.*").c_str(), static_cast<WORD>(ctx.attrMask | faDirectory), search.rec);
        probeError = LastFileError;
        search.open = probeError == 0;
    }
    // Has to happen before the recovery below, which may already replace the list the names are
    // taken from.
    if (p.FileList && keepPosition)
        GetTopAndCaretNames(p.FileList.get(), side, position);
    if (probeError == 0) {
        // A root such as "c:\" (length 3) keeps its backslash; "c:" would not select the root.
        FsChDirRemember(target.size() > 3 ? WithoutBackslash(target).c_str() : target.c_str());
    } else {
        const int r = RecoverFromFailedProbe(side, target, filterText, pathText, oldPath, probeError, keepPosition,
                                             failQuietly, branch);
        // Maps 0 (the panel is already filled or shows the failure) to true and -1 to false.
        if (r <= 0)
            return r == 0;
        // target may now be a parent or another drive, so the search starts again. If it fails
        // too, the list just holds the parent entry, or nothing at a drive root.
        FsFindFirst((target + "*.*").c_str(), static_cast<WORD>(ctx.attrMask | faDirectory), search.rec);
        search.open = LastFileError == 0;
    }
    // Built beside the panel's current list, which stays in place until the two check values have
    // been compared.
    auto list = std::make_unique<tfilecollection>(50, 100, p.SortColumn, p.Descending != 0, SortDirsByName, 0, 0);
    list->Duplicates = true;
    list->CollectionUnbounded();
    list->NamesHavePaths = branch;
    ctx.target = target;
    ctx.allFiles = filterText == "*.*";
    // Shares are asked for on a server's hidden shares and on drives that are not network drives.
    ctx.shareTest = (IsUncPath(target.c_str()) && target.find('$') != std::string::npos) ||
                    (StartsWithDrive(target) && FsDriveType(std::toupper(static_cast<unsigned char>(target[0])) - 'A') != 4);
    // A filter starting with ">" names criteria. If no object comes back, the text is matched as a
    // mask list instead.
    if (!filterText.empty() && filterText[0] == '>' && FilterServices().filterCriteria)
        ctx.criteria = FilterServices().filterCriteria(filterText.c_str());
    ctx.masks = filterText;
    // "*.cpp;*.h" becomes "*.cpp *.h".
    std::replace(ctx.masks.begin(), ctx.masks.end(), ';', ' ');
    bool dotDotSeen = false;
    if (search.open)
        ReadEntries(ctx, search.rec, branch, dotDotSeen);
    if (search.open) {
        FsFindClose(search.rec);
        // Tells the guard that the search is closed already.
        search.open = false;
    }
    if (!dotDotSeen && !IsDriveRoot(target))
        Collect(ctx, MakeParentEntry(target));
    MoveSortedInto(*list, ctx);
    p.ResultListMark = 0;
    const std::int32_t value = ListingCheckValueOf(*list);
    const std::string shown = target.size() > 3 ? WithoutBackslash(target) : target;
    // An equal value means the new list can be dropped; it is freed when the function returns.
    // Otherwise the panel takes it over before ShowPanelList, which reads p.FileList.
    if (value != p.ListingCheckValue || value == -1 || !p.FileList) {
        p.FileList = std::move(list);
        p.ListingCheckValue = value;
        ShowPanelList(side, target[0], shown.c_str(), keepPosition, driveChanged, p.ViewMode, position);
        if (!ctx.allStored)
            MessageBox(PanelMainWindow(), LangStr(626), "Korvane", MB_ICONEXCLAMATION);
    } else {
        // Nothing changed: the list window keeps its selection, cursor and scroll position.
        SetPanelPath(side, shown.c_str());
        UpdateDriveInfoLine(side);
        SelectDriveEntry(side, target[0]);
        if (FilterServices().refreshColorFilterDates && FilterServices().refreshColorFilterDates()) {
            // -1 marks the colour as unknown. Filters that depend on dates can give another colour
            // although the files are the same.
            for (int i = 0; i < p.FileList->Count(); ++i)
                p.FileList->At(i)->CachedColor = -1;
            InvalidatePanelList(side, nullptr, true);
        }
        p.CursorIndex = PanelListCaretIndex(side);
    }
    return true;
}

void GetTopAndCaretNames(const tfilecollection* list, PanelSide side, TPanelPosition& position)
{
    // Reset first, so that after an early return the empty names tell ShowPanelList there is
    // nothing to restore.
    position = TPanelPosition();
    if (list == nullptr || list->Count() == 0)
        return;
    const int top = PanelListTopIndex(side);
    const int caret = PanelListCaretIndex(side);
    if (const tfileitem* e = list->At(top))
        position.TopName = e->Name;
    if (const tfileitem* e = list->At(caret)) {
        position.CaretName = e->Name;
        // Row of the cursor counted from the top of the view: top 10 and cursor 14 give 4.
        position.Distance = caret - top;
    }
}

void ShowPanelList(PanelSide side, char driveLetter, const char* path, bool keepPosition, bool driveChanged, BYTE,
                   const TPanelPosition& position)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(driveLetter)));
    if (TComboBox* combo = p.Controls.DriveCombo) {
        SelectDriveEntry(side, drive);
        // A drive that appeared since the box was filled is not found and the old selection
        // remains. The box is then filled again and the selection repeated.
        if (combo->ItemIndex() < 0 || combo->Text() != DriveEntryText(drive)) {
            FillDriveCombo(side);
            SelectDriveEntry(side, drive);
        }
    }
    // Redrawing is off until the position is restored, to avoid flicker. No return may be added
    // before it is switched on again.
    PanelListSetRedraw(side, false);
    if (FilterServices().refreshColorFilterDates)
        FilterServices().refreshColorFilterDates();
    TDrivePanel* first = DriveBar(0);
    TDrivePanel* second = DriveBar(1);
    // With two drive bars each panel marks its own; a single bar follows the active panel only.
    if (first != nullptr && second != nullptr)
        (side == LeftPanel ? first : second)->SetActiveDrive(AsciiUpperChar(drive));
    else if (first != nullptr && side == ActivePanel)
        first->SetActiveDrive(AsciiUpperChar(drive));
    SetPanelPath(side, path);
    UpdateCmdLinePrompt();
    const tfilecollection& list = *p.FileList;
    const int count = list.Count();
    PanelListReset(side);
    // The new count must be set before the top entry and cursor are restored, as those positions
    // refer to the new list.
    if (p.ListWindow != 0)
        SendMessage(p.ListWindow, LB_SETCOUNT, static_cast<WPARAM>(count), 0);
    FitBriefColumnWidth(side);
    if (keepPosition) {
        const int top = position.TopName.empty() ? -1 : list.FindName(-1, position.TopName.c_str());
        if (top >= 0)
            PanelListSetTopIndex(side, top);
        int target = -1;
        // A name requested by another action takes precedence over the old cursor entry. Outside
        // archives only the last part counts: "c:\a\b.txt" looks for "b.txt".
        if (!PendingFocusName.empty()) {
            std::string name = PendingFocusName;
            if (list.ArchivePathLen == 0)
                name = AfterLastChar(name.c_str(), '\\');
            target = list.FindName(-1, name.c_str());
        }
        if (target < 0 && !position.CaretName.empty())
            target = list.FindName(-1, position.CaretName.c_str());
        // Used up now, so that a later read does not jump to the same name again.
        PendingFocusName.clear();
        int caret = target;
        // The cursor entry is gone, for example deleted, so the cursor keeps its row. With top 10
        // and distance 4 it goes to 14, or to 12 if only 13 entries remain.
        if (caret < 0 && top >= 0)
            caret = std::min(count - 1, top + position.Distance);
        if (caret >= 0) {
            PanelListSetCaretPartial(side, caret);
            // The top entry stays where it was unless the cursor would leave the view.
            const int rows = std::max(p.VisibleRows, 1);
            // With top 10 and 20 visible rows this holds for cursor positions 10 to 29.
            if (top >= 0 && caret >= top && caret < top + rows)
                PanelListSetTopIndex(side, top);
        }
    }
    p.CursorIndex = PanelListCaretIndex(side);
    PanelListSetRedraw(side, true);
    InvalidatePanelList(side, nullptr, true);
    UpdatePanelStatus(side);
    const HWND main = PanelMainWindow();
    // After a drive change the info update is posted, so it runs once this read has returned to
    // the message loop.
    if (driveChanged && main != 0)
        PostMessage(main, WM_UPDATEDRIVEINFO, side == LeftPanel ? 1 : 0, 0);
    else
        UpdateDriveInfoLine(side);
}

void ShowPathInPanel(PanelSide side, const char* path, int archiveType, int archivePartLength, bool keepPosition)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    // A branch listing survives only a reread that keeps the position; going to a new path starts
    // with an ordinary listing.
    bool branch = keepPosition && p.FileList && p.FileList->NamesHavePaths;
    std::string text = NonEmptyPathWithBackslash(path != nullptr ? path : "");
    // For "c:\a.zip\docs\" and length 8, file is "c:\a.zip" and inner "docs"; the +1 skips the
    // separator. The size test keeps both substr calls in range.
    if (archivePartLength > 0 && static_cast<size_t>(archivePartLength) < text.size()) {
        const std::string file = text.substr(0, static_cast<size_t>(archivePartLength));
        const std::string inner = WithoutBackslash(text.substr(static_cast<size_t>(archivePartLength) + 1));
        if (FsPathKind(file.c_str()) == 1) {
            int type = archiveType;
            if (type == 0)
                type = static_cast<int>(GetArchiveType(file.c_str()));
            ReadPanelArchive(type, file.c_str(), inner.c_str(), p.FilterText.c_str(), side, keepPosition, branch);
            return;
        }
        // The archive file is no longer there, so its directory is listed: "c:\a.zip" leads to
        // "c:\".
        const size_t slash = file.rfind('\\');
        text = slash != std::string::npos ? file.substr(0, slash + 1) : file;
    }
    ReadPanelDir(text.c_str(), p.FilterText.c_str(), side, keepPosition, false, branch);
}

void RereadActivePanel()
{
    const PanelSide side = ActivePanel & 1;
    TPanelState& p = PanelState[side];
    // The panel shows a result list, which has no directory to reread. It returns to the current
    // place of the side's directory history instead.
    if (p.ResultListMark != 0) {
        if (p.RestoreViewMode == vmBrief) {
            p.ViewMode = vmBrief;
            SetPanelListStyle(side, true);
            LayoutPanelHeader(side);
        }
        p.ResultListMark = 0;
        const char* place = GetDirHistoryEntry(side, GetDirHistoryPos(side));
        std::string text = place != nullptr ? place : "";
        int archiveLen = 0;
        // A history entry separates an archive from the path inside it by "/": "c:\a.zip/docs"
        // gives length 8 and the text "c:\a.zip\docs".
        if (const size_t slash = text.rfind('/'); slash != std::string::npos && !IsTripleBackslashPath(text.c_str())) {
            archiveLen = static_cast<int>(slash);
            text[slash] = '\\';
        }
        if (text.empty()) {
            char local[MAX_PATH];
            GetLastLocalPath(side, local);
            text = local;
        }
        // Forces the display: a new value either differs from -1 or is -1 itself, and both count
        // as changed.
        p.ListingCheckValue = -1;
        ShowPathInPanel(side, text.c_str(), 0, archiveLen, false);
        return;
    }
    std::string dir = GetPanelDir(side);
    if (p.ViewMode == vmTree && !dir.empty()) {
        const char root[4] = {dir[0], ':', '\\', 0};
        // The stored tree of this drive is deleted before the read, so the tree is not simply
        // loaded from it again.
        DeleteTreeFile(root);
    }
    if (dir.empty()) {
        char cur[MAX_PATH] = {0};
        FsGetDir(cur, 0, MAX_PATH - 1);
        dir = cur;
    }
    if (IsConnectionPath(dir.c_str())) {
        if (ConnectionServices().panelBusy && ConnectionServices().panelBusy(side)) {
            MessageBeep(MB_ICONHAND);
            return;
        }
        // Must come before the read, which could otherwise be answered from the cached remote
        // listing.
        if (ConnectionServices().invalidatePanelDirCache)
            ConnectionServices().invalidatePanelDirCache(side);
        ReadPanelDir(dir.c_str(), p.FilterText.c_str(), side, true, false, false);
    } else {
        // Tries the directory, then its root, then "c:", so that the process has a usable current
        // directory. The read itself still gets the original path and does its own recovery.
        FsChDirPathRemember(dir.c_str());
        if (LastFileError != 0) {
            char root[MAX_PATH] = {0};
            std::strncpy(root, dir.c_str(), MAX_PATH - 1);
            CutToRoot(root);
            FsChDirPathRemember(root);
            if (LastFileError != 0)
                FsChDirPathRemember("c:");
        }
        if (p.ViewMode == vmTree)
            p.ListingCheckValue = 0;
        if (!IsAbsolutePath(dir.c_str()) && p.Controls.DriveCombo != nullptr) {
            const std::string entry = p.Controls.DriveCombo->Text();
            // The third character of the box's text is taken as the drive letter.
            if (entry.size() > 2 && !dir.empty())
                dir[0] = entry[2];
        }
        ReadPanelDir(dir.c_str(), p.FilterText.c_str(), side, true, false, false);
    }
    FocusPanelList(side);
    for (int i = 0; i < 2; ++i)
        if (TDrivePanel* bar = DriveBar(i))
            bar->BuildButtons(bar->ShowRootUp, false);
    // A posted WM_SIZE makes the main window lay itself out again after the drive bars were
    // rebuilt.
    if (const HWND main = PanelMainWindow(); main != 0)
        PostMessage(main, WM_SIZE, 0, 0);
}

void InitPanelUnit()
{
}
