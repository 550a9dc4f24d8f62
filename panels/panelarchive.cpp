// An archive shown in a panel.
#include "panels/panelarchive.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "archive/arclist.h"
#include "archive/arctype.h"
#include "archive/unpackdispatch.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/progress.h"
#include "foundation/selection.h"
#include "foundation/startconfig.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "panels/panelread.h"
#include "panels/matchfile.h"
#include "panels/panelstatus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

// ---- types ----

namespace {

// Reads an archive into a side's ArchiveListing and builds the FileList for a single inner
// directory from it, so moving between folders of one archive does not list it again.
// ReadPanelArchive drives the path: it finds the archive file, makes two keys, lists through
// ListArchive if the file key changed, then passes the cached entries through PlaceEntry and the
// filter. ArchiveListingKey guards the cached listing and ListingCheckValue the finished view. A
// failed listing goes to FallBackToFolder, which drops the cache before it reads the folder.
// PanelReadBusy must be 0 on entry and is set around the windows a read opens.
constexpr WORD kMethodBits = 16;   // method numbers 16 to 31 never count as handled
constexpr BYTE kArcFlagFourth = 0x08;  // the readers' fourth member mark (RAR)

// The hourglass for the time of a read.
struct TWaitCursor {
    TWaitCursor() { SetCursor(LoadCursor(0, IDC_WAIT)); }
    ~TWaitCursor() { SetCursor(LoadCursor(0, IDC_ARROW)); }
};

// Case-insensitive (ASCII) ordering for the folders already taken.
struct TNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        // The casts to unsigned char matter: std::tolower has no defined result for negative
        // values, which bytes from 0x80 up would be where char is signed.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

// ---- helpers ----

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The lengths are compared first because the comparison stops after a.size() characters;
    // without that test "doc" would equal "docs".
    return a.size() == b.size() && StrLCompNoCase(a.c_str(), b.c_str(), static_cast<int>(a.size())) == 0;
}

// The archive file's own entry, as the file key is made from it.
bool FindArchiveFile(const char* archivePath, SearchRecord& rec)
{
    FsFindFirst(archivePath, static_cast<WORD>(ShowHiddenSystem), rec);
    // The result is kept before FsFindClose runs, so a later change of LastFileError cannot alter
    // the answer. A search that found nothing is not closed.
    const bool found = LastFileError == 0;
    if (found)
        FsFindClose(rec);
    return found;
}

std::int32_t FileKeyOf(const char* archivePath, const SearchRecord& rec)
{
    // The path is upper-cased before it enters the checksum, so the same archive reached by
    // another spelling of its path keeps its key and its cached listing. Size, time and attributes
    // go into the entry as well.
    std::string upper = archivePath;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const tfileitem entry(upper.c_str(), nullptr, rec.SizeLow, rec.SizeHigh, rec.Time, 0, rec.Attr, 0, 0);
    return static_cast<std::int32_t>(ChecksumFileItem(entry, 0xFFFFFFFFu));
}

std::int32_t FullKeyOf(std::int32_t fileKey, const char* filter, const char* inner, bool branch)
{
    // Each checksum starts from the value before it, so filter, inner path and branch mode all
    // build on the file key. The same archive with another filter thus gets another full key while
    // its file key, and with it the listing, stays valid.
    DWORD value = static_cast<DWORD>(fileKey);
    value = ChecksumUpperString(value, filter);
    value = ChecksumUpperString(value, inner);
    value = ChecksumUpperString(value, branch ? "1" : "0");
    return static_cast<std::int32_t>(value);
}

// Clears the transient highlight of the entry under the cursor and repaints its row at once.
void ClearCursorHighlight(PanelSide side)
{
    TPanelState& p = PanelState[side];
    // The caret can be negative or lie past the end of the list; both cases leave the panel
    // untouched.
    const int caret = PanelListCaretIndex(side);
    if (!p.FileList || caret < 0 || caret >= p.FileList->Count())
        return;
    p.FileList->At(caret)->ExtFlags &= static_cast<BYTE>(~efHighlight);
    RECT r{};
    if (PanelListItemRect(side, caret, r) != LB_ERR)
        InvalidatePanelList(side, &r, false);
}

// After a modal window opened by a read: the read lock goes and the active panel has the focus.
void AfterModalDuringRead()
{
    RereadOnActivate = 0;  // the modal window took the activation: coming back reads no panel
    PanelReadBusy = 0;
    FocusActivePanel();
}

// A member of the archive as an entry of the cached listing.
tfileitem* ListingEntryOf(const ArchiveSearchRecord& rec, PackerTypeCode type, DWORD methods)
{
    const std::size_t len = std::strlen(rec.Name);
    BYTE attr = rec.Attr;
    // A trailing backslash marks a folder even if the reader gave no directory attribute. It is
    // tested on the raw name because ArchiveListingName strips it.
    if (len > 0 && rec.Name[len - 1] == '\\')
        attr |= faDirectory;
    const std::string name = ArchiveListingName(rec.Name, rec.UnsafeName);
    BYTE flags = 0;
    // The low five bits of the method pick a bit of the supported mask: method 40 gives 40 % 32 =
    // 8 and tests bit 0x100. The limit of 16 matches the 0xFFFF cut of the mask.
    const WORD method = static_cast<WORD>(rec.Method % 32);
    if (method < kMethodBits && (methods & 0xFFFFu & (1u << method)) != 0)
        flags |= efCompressed;
    if (rec.Flags & ArcFlagEncrypted)
        flags |= efEncrypted;
    if (rec.Link)
        flags |= efArchiveLink;
    if (rec.Flags & ArcFlagMultiVolume)
        flags |= efMultiVolume;
    if (rec.Flags & ArcFlagContinued)
        flags |= efContinued;
    if (type == PackerRar && (rec.Flags & kArcFlagFourth))
        flags |= efContinued;
    return new tfileitem(name.c_str(), nullptr, rec.Size, rec.SizeHigh, rec.DateTime, rec.HeaderOffset, attr, flags,
                         rec.DiskNumber);
}

// Step 6: lists the archive into a new ArchiveListing. The reader's last answer (1 = the
// regular end).
int ListArchive(TPanelState& p, PackerTypeCode type, const char* archivePath)
{
    // The entries stay in read order here; sorting is left to the FileList built from them. The
    // path length is capped at 255 since it is stored in a BYTE: a path of 300 characters would
    // otherwise wrap to 44.
    p.ArchiveListing = std::make_unique<tfilecollection>(50, 100, smReadOrder, false, SortDirsByName,
                                                         static_cast<WORD>(type),
                                                         static_cast<BYTE>(std::min<size_t>(std::strlen(archivePath), 255)));
    p.ArchiveListing->Duplicates = true;
    ArchiveSearchRecord rec;
    rec.Type = type;
    int answer = 0;
    if (type == PackerUc2) {
        PanelReadBusy = 1;
        HWND busy = OpenBusyWindow(PanelMainWindow(), "Korvane", ">>> UC2 (DIR) <<<");
        answer = ArchiveFindFirst(archivePath, rec);
        CloseProgressWindow(busy);
        AfterModalDuringRead();
    } else {
        answer = ArchiveFindFirst(archivePath, rec);
    }
    // The test looks at the first member alone, so the message appears at most once per listing.
    if (answer == ArcListOk && type == PackerArj && (rec.Flags & ArcFlagMultiVolume)) {
        PanelReadBusy = 1;
        MessageBox(PanelMainWindow(), LangStr(190), "Korvane", MB_ICONEXCLAMATION);
        AfterModalDuringRead();
    }
    const DWORD methods = GetSupportedMethods(type);
    while (answer == ArcListOk) {
        tfileitem* entry = ListingEntryOf(rec, type, methods);
        // A negative index means the collection did not take the entry, which then still belongs
        // to this loop and must be deleted here.
        if (p.ArchiveListing->Insert(entry) < 0)
            delete entry;
        answer = ArchiveFindNext(rec);
    }
    // The close also runs when the first find failed, and the answer returned is the one that
    // ended the loop.
    ArchiveFindClose(rec);
    return answer;
}

// Step 6.6: a listing that failed: back to the folder that holds the archive, then the message.
void FallBackToFolder(PanelSide side, const char* archivePath, const char* filter, bool keep)
{
    TPanelState& p = PanelState[side];
    PanelReadBusy = 1;
    p.ArchiveListing.reset();
    // With the listing gone and the key at -1, the next attempt to open this archive lists it
    // afresh instead of using the partial result.
    p.ArchiveListingKey = -1;
    ClearCursorHighlight(side);
    PanelReadBusy = 0;
    std::string shown = archivePath;
    if (!LongNameMode)
        shown = kvwin::LowerText(shown);
    const std::string message = std::string(LangStr(165)) + shown + "!";
    std::string folder = archivePath;
    const size_t slash = folder.rfind('\\');
    // The backslash stays on the folder: "C:\A\X.ZIP" becomes "C:\A\". A path without a backslash
    // is passed on whole.
    folder = slash != std::string::npos ? folder.substr(0, slash + 1) : folder;
    // The folder is read before the message box opens, so the panel has already left the archive
    // while the user reads the message.
    ReadPanelDir(folder.c_str(), filter, side, keep, false, false);
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(PanelMainWindow(), message.c_str(), "Korvane", MB_ICONEXCLAMATION);
}

// What one cached entry becomes in the list of innerPath: nothing, itself, or an implied folder.
struct TTaken {
    bool take = false;
    bool directory = false;
    std::string name;   // the full inner path it is listed under
};

// The member's folder is compared with inner, ignoring case. A member directly in it is listed as
// itself; one further down yields the next folder on the way to it; one outside yields nothing.
TTaken PlaceEntry(const tfileitem& e, const std::string& inner, bool branch)
{
    TTaken t;
    const std::string& full = e.Name;
    const size_t slash = full.rfind('\\');
    std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash);
    // The drive and then one leading backslash are cut from the folder part for the comparison:
    // "C:\tmp\a" compares as "tmp" and "C:\a" belongs to the root. The listed name keeps its full
    // form.
    if (dir.size() >= 2 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':')
        dir.erase(0, 2);
    if (!dir.empty() && dir[0] == '\\')
        dir.erase(0, 1);
    // Branch mode shows the files of the whole archive with their inner paths, so neither folder
    // entries nor inner play a part.
    if (branch) {
        t.take = !e.IsDirectory();
        t.name = full;
        return t;
    }
    if (SameNoCase(dir, inner)) {
        t.take = true;
        t.directory = e.IsDirectory();
        t.name = full;
    } else {
        // A deeper member implies the folders on its way.
        std::string component;
        // Components are cut from the end until inner is reached. With inner "docs",
        // "docs\img\x\a.png" goes from "docs\img\x" to "docs\img" to "docs" and leaves component
        // "img". With an empty inner it goes on to the root and leaves "docs".
        while (!dir.empty() && !SameNoCase(dir, inner)) {
            const size_t cut = dir.rfind('\\');
            component = cut == std::string::npos ? dir : dir.substr(cut + 1);
            dir = cut == std::string::npos ? std::string() : dir.substr(0, cut);
        }
        // A member outside inner ends with an empty folder that does not match: "src\a.c" under
        // inner "docs". An empty component means that the loop never ran, as for a root file.
        if (!SameNoCase(dir, inner) || component.empty())
            return t;
        t.take = true;
        t.directory = true;
        t.name = inner.empty() ? component : inner + "\\" + component;
    }
    // "." and ".." never become folders of an archive: they would lead out of the listing.
    if (t.directory) {
        const size_t cut = t.name.rfind('\\');
        const std::string last = cut == std::string::npos ? t.name : t.name.substr(cut + 1);
        if (last == "." || last == "..")
            t.take = false;
    }
    return t;
}

}  // namespace

// ---- public functions ----

std::string ArchiveListingName(const char* memberName, bool unsafeName)
{
    std::string name = memberName != nullptr ? memberName : "";
    if (!unsafeName) {
        // Each prefix is tried once and in this order: ".\..\a" loses both and becomes "a".
        for (const char* prefix : {".\\", "..\\", "\\\\"})
            if (name.rfind(prefix, 0) == 0)
                name.erase(0, std::strlen(prefix));
    }
    if (!name.empty() && name.back() == '\\')
        name.pop_back();
    return name;
}

void ReadPanelArchive(int archiveType, const char* archivePath, const char* innerPath, const char* filter,
                      PanelSide side, bool keepPosition, bool branch)
{
    side &= 1;
    // A window opened by a running read can lead back here; the lock turns that nested request
    // away.
    if (PanelReadBusy || archivePath == nullptr)
        return;
    TPanelState& p = PanelState[side];
    TWaitCursor wait;
    const std::string inner = innerPath != nullptr ? innerPath : "";
    const std::string filterText = filter != nullptr ? filter : "*.*";
    const bool allFiles = filterText == "*.*";
    SearchRecord rec{};
    if (!FindArchiveFile(archivePath, rec)) {
        MessageBeep(0);
        ClearCursorHighlight(side);
        return;
    }
    const std::int32_t fileKey = FileKeyOf(archivePath, rec);
    const std::int32_t fullKey = FullKeyOf(fileKey, filterText.c_str(), inner.c_str(), branch);
    const std::string path = inner.empty() ? std::string(archivePath) : std::string(archivePath) + "\\" + inner;
    // The view is already built, so just the drive line and the path are refreshed. ArchiveKind is
    // tested too because the key could match while the panel holds a list that came from no
    // archive.
    if (fullKey == p.ListingCheckValue && p.FileList && p.FileList->ArchiveKind != 0) {
        UpdateDriveInfoLine(side);
        SetPanelPath(side, path.c_str());
        return;
    }
    TPanelPosition position;
    // The names at the top and under the caret are taken now, while the old FileList still exists.
    if (keepPosition && p.FileList && p.FileList->Count() > 0)
        GetTopAndCaretNames(p.FileList.get(), side, position);
    // The key -1 stands for "no listing", so an archive whose checksum happens to be -1 is listed
    // again at each read.
    if (p.ArchiveListingKey != fileKey || !p.ArchiveListing || fileKey == -1) {
        p.ArchiveListing.reset();
        PackerTypeCode type = static_cast<PackerTypeCode>(archiveType);
        if (type == 0)
            type = GetArchiveType(archivePath);
        const int answer = ListArchive(p, type, archivePath);
        p.ArchiveListingKey = fileKey;
        if (answer != ArcListEnd) {
            FallBackToFolder(side, archivePath, filterText.c_str(), keepPosition);
            return;
        }
    }
    const WORD kind = p.ArchiveListing->ArchiveKind;
    std::unique_ptr<TMatchFile> criteria;
    if (!filterText.empty() && filterText[0] == '>')
        criteria = CreateMatchFileFromText(filterText);
    std::optional<TArchiveMemberTest> memberTest;
    // criteria is declared before memberTest and so outlives it. If no criteria come from the
    // text, the filter is matched as a mask list.
    if (criteria)
        memberTest.emplace(*criteria, archivePath, static_cast<std::int16_t>(kind));
    std::string masks = filterText;
    // The mask list is passed with blanks between the masks: "*.c;*.h" becomes "*.c *.h".
    std::replace(masks.begin(), masks.end(), ';', ' ');
    const BYTE pathLen = static_cast<BYTE>(std::min<size_t>(std::strlen(archivePath), 255));
    auto list = std::make_unique<tfilecollection>(50, 100, p.SortColumn, p.Descending != 0, SortDirsByName, kind,
                                                  pathLen);
    list->Duplicates = true;
    list->NamesHavePaths = branch;
    std::vector<tfileitem*> entries;
    // The way up carries the archive file's own time and the read order -1, which sets it apart
    // from the members.
    entries.push_back(new tfileitem("..", nullptr, 0, 0, rec.Time, -1, faDirectory, 0, 0));
    // The root exists in any archive. Another inner path must be proved by a folder entry, a file
    // in it or a deeper member, or the read ends with a beep.
    bool show = inner.empty();
    bool abort = false;
    std::set<std::string, TNoCaseLess> folders;
    const bool showHidden = (ShowHiddenSystem & 0x06) != 0;
    for (int i = 0; i < p.ArchiveListing->Count(); ++i) {
        const tfileitem& e = *p.ArchiveListing->At(i);
        // This comes before the hidden test, so a hidden folder named by inner can still be shown
        // while hidden entries are left out.
        if (e.IsDirectory() && SameNoCase(e.Name, inner))
            show = true;
        if ((e.Attr & 0x06) && !showHidden)
            continue;
        const TTaken t = PlaceEntry(e, inner, branch);
        if (!t.take)
            continue;
        std::string name = LongNameMode ? t.name : kvwin::LowerText(t.name);
        if (t.directory) {
            // Several members can imply the same folder; the first one listed makes the entry and
            // the others are dropped, whatever their case.
            if (!folders.insert(name).second)
                continue;
        } else if (!allFiles) {
            // A file in the folder proves that the folder exists even if the filter rejects it, so
            // a filter without hits gives a list with just "..".
            show = true;
            const bool pass = memberTest ? memberTest->Matches(e, e.Name.c_str(), abort)
                                         : MatchMaskList(masks.c_str(), e.Name.c_str() + (e.Name.rfind('\\') + 1));
            if (!pass)
                continue;
        }
        // An implied folder has no entry of its own: it gets size 0 and the plain directory
        // attribute, not the size and attributes of the member that led to it, but keeps that
        // member's time.
        const bool implied = t.directory && !e.IsDirectory();
        entries.push_back(new tfileitem(name.c_str(), nullptr, implied ? 0 : e.SizeLow, implied ? 0 : e.SizeHigh,
                                        e.Time, e.ReadOrder, implied ? faDirectory : e.Attr, e.ExtFlags, e.Group));
        show = true;
    }
    if (!show) {
        // No list has taken these entries yet, so they are deleted by hand. The old FileList was
        // not touched.
        for (tfileitem* e : entries)
            delete e;
        MessageBeep(0);
        return;
    }
    MoveEntriesSorted(*list, entries);
    p.FileList = std::move(list);
    p.ResultListMark = 0;
    ShowPanelList(side, path[0], path.c_str(), keepPosition, false, p.ViewMode, position);
    // Stored after the list is shown, so a read that gave up earlier is never mistaken for this
    // view.
    p.ListingCheckValue = fullKey;
}
