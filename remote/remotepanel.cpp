/*
 * Loads a connection's remote folder into a file panel and handles what can go wrong on the way.
 * LoadRemotePanel turns the path into a slot and a folder, changes the folder on the slot's
 * connection, and lets ShowListing read and display it through ReadRemoteDir, ListRemoteRecords
 * and ReadRecords. ReadRemoteDir adds the questions about an unknown server type, while
 * ListRemoteRecords asks none. A module flag refuses a second panel load or folder change while
 * one runs, because dialogs opened on the way dispatch messages. The folder must be set before
 * listing, since the listing reads whatever folder the connection is in.
 */
#include "remote/remotepanel.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/placehistory.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "panels/matchfile.h"
#include "panels/panelread.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "remote/ftpconnect.h"
#include "remote/ftpini.h"
#include "remote/ftpsession.h"
#include "remote/httpproxyftp.h"
#include "remote/servertypedlg.h"

// ---- state ----

bool AskServerType = true;

namespace {

// Set through TListingGuard while a panel loads or changes folder. LoadRemotePanel and
// ChangeRemoteDirInPanel test it and return false instead of waiting.
bool listingInProgress = false;
// Lets the closing "could not understand" message appear once; ResetRemotePanelState arms it
// again.
bool warnUnrecognised = true;

// The flag for the length of one call.
struct TListingGuard {
    // Guards must not nest: the inner destructor would clear the flag while the outer call still
    // runs. Both users therefore test the flag before making one.
    TListingGuard() { listingInProgress = true; }
    ~TListingGuard() { listingInProgress = false; }
};

// Whether the panel's mask or saved search takes a file.
struct TRemoteFilter {
    std::string masks;
    std::unique_ptr<TPanelCriteria> criteria;
    explicit TRemoteFilter(const char* mask)
    {
        // A null mask means every file. Text beginning with '>' is a saved search and goes to the
        // criteria object instead of being read as wildcards.
        const std::string text = mask != nullptr ? mask : "*.*";
        if (!text.empty() && text[0] == '>')
            criteria = CreateMatchFileFromText(text);
        masks = text;
        // The mask list is matched with blanks as separators, so "*.c;*.h" becomes "*.c *.h".
        std::replace(masks.begin(), masks.end(), ';', ' ');
    }
    bool Takes(const RemoteSearchRec& rec) const
    {
        // Tested first, so "*.*" also takes names without a dot and skips the matching altogether.
        if (masks == "*.*")
            return true;
        if (criteria) {
            bool abort = false;
            // Date in the high word and time in the low word, the packed DOS form, so that two
            // values compare in time order.
            const DWORD time = (static_cast<DWORD>(rec.date) << 16) | rec.time;
            const std::uint64_t size = (static_cast<std::uint64_t>(rec.sizeHigh) << 32) | rec.size;
            return criteria->Matches("", rec.name, time, size, rec.attr, false, false, abort);
        }
        return MatchMaskList(masks.c_str(), rec.name);
    }
};

// The entry a listing record becomes, or nullptr when the panel does not show it.
tfileitem* ItemOfRecord(const RemoteSearchRec& rec, std::int64_t readOrder)
{
    // Directory (0x10) and 0x40 never hide an entry; other bits must be in the shown set. With
    // 0x21, attribute 0x22 leaves 0x02 (hidden) over and the entry is dropped, while 0x20 passes.
    const BYTE shown = ShowHiddenSystem != 0 ? ShowHiddenSystem : 0x21;
    if ((rec.attr & ~(0x10 | 0x40 | shown)) != 0)
        return nullptr;
    BYTE attr = rec.attr, flags = 0;
    // Bit 0x40 travels as an item flag, not as a file attribute, so it is moved from one byte to
    // the other.
    if ((attr & 0x40) != 0) {
        attr &= static_cast<BYTE>(~0x40);
        flags |= 0x10;
    }
    WORD time = rec.time;
    // 0x0780 unpacks to hour 0, minute 60, which no real time gives. It serves as a marker: the
    // time becomes 0 and a flag records it.
    if (time == 0x0780) {
        time = 0;
        flags |= 0x20;
    }
    auto* item = new tfileitem(rec.name, nullptr, rec.size, rec.sizeHigh,
                               (static_cast<DWORD>(rec.date) << 16) | time, readOrder, attr, flags, 0);
    item->UnixMode = rec.mode;
    return item;
}

// A connection that asks for its server type ("$$def", or its type's name behind 0x01): the
// server-type dialog on the current folder's raw listing and the present template lines. OK gives
// the connection the chosen type and lines, and the slot's session (or address) keeps the type's
// name; Cancel goes back to the built-in recognisers.
void DefineSlotServerType(HWND owner, int slot)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr)
        return;
    std::string name = t->GetServerTypeName();
    if (!name.empty() && name[0] == '\x01')
        name.erase(0, 1);
    const std::string dir = t->GetDirectory();
    std::string listing;
    t->FindCachedListing(dir, listing);
    std::vector<std::string> lines;
    // The lines end at the first empty one or at the count, whichever comes first.
    for (int i = 0; i < t->TemplateLineCount() && *t->GetServerTemplateLine(i) != '\0'; ++i)
        lines.emplace_back(t->GetServerTemplateLine(i));
    const bool proxy = dynamic_cast<THttpProxyFtp*>(t) != nullptr;
    if (!ShowServerTypeDialog(owner, name, listing, dir, lines, 259, proxy)) {
        t->SetServerType(nullptr, nullptr);
        return;
    }
    // The first call sets the type by name without a line; the calls in the loop then hand over
    // the lines one by one, in the dialog's order.
    t->SetServerType(name.c_str(), nullptr);
    for (const std::string& line : lines)
        t->SetServerType(name.c_str(), line.c_str());
    const std::string session = GetSlotDisplayNameStr(slot);
    if (!session.empty())
        WriteFtpSetting(session, "hosttype", name);
}

// Asks for the server type when the slot's connection wants one defined.
void DefineServerTypeIfAsked(HWND owner, int slot)
{
    TProtoFtp* t = GetSlotConnection(slot);
    const std::string name = t->GetServerTypeName();
    if (name != "$$def" && (name.empty() || name[0] != '\x01'))
        return;
    DefineSlotServerType(owner, slot);
}

// Reads the records of the current remote directory into list; false when aborted.
bool ReadRecords(HWND owner, int slot, const char* mask, tfilecollection& list, int& records, int& named)
{
    TProtoFtp* t = GetSlotConnection(slot);
    TRemoteFilter filter(mask);
    RemoteSearchRec rec{};
    // FindFirst and FindNext report through the global LastFileError: 0 means rec holds a record,
    // anything else ends the loop. Nothing between the calls may leave another value there.
    t->FindFirst(owner, rec);
    if (t->Aborted()) {
        t->FindClose(rec);
        return false;
    }
    std::int64_t kept = 0;
    while (LastFileError == 0) {
        // Both counts are taken before filtering, so a mask that hides every file does not make
        // the listing look unrecognised.
        ++records;
        if (rec.name[0] != '\0') {
            ++named;
            const bool directory = (rec.attr & 0x10) != 0;
            // A name that is not one component (a path, a control character) is not shown: no
            // later command could name it safely.
            // The cable's drive list names the far side's drives as "C:": folders to enter only.
            const bool driveEntry = directory && IsLptSlot(slot) && std::strlen(rec.name) == 2 && rec.name[1] == ':' &&
                                    std::isalpha(static_cast<unsigned char>(rec.name[0]));
            // Folders bypass the mask, so the user can still walk the tree while a mask such as
            // "*.txt" is set.
            if ((directory || filter.Takes(rec)) &&
                (std::strcmp(rec.name, "..") == 0 || driveEntry || IsSafeRemoteComponent(rec.name))) {
                if (tfileitem* item = ItemOfRecord(rec, kept)) {
                    // The list owns an item once Insert accepts it. A negative result leaves it
                    // with this loop, which must delete it; the read order advances for accepted
                    // items alone.
                    if (list.Insert(item) < 0)
                        delete item;
                    else
                        ++kept;
                }
            }
        }
        t->FindNext(rec);
    }
    t->FindClose(rec);
    return true;
}

}  // namespace

// Puts all three flags back to their starting values, so the type question and the warning can
// appear again.
void ResetRemotePanelState()
{
    AskServerType = true;
    listingInProgress = false;
    warnUnrecognised = true;
}

// ---- slots of sides ----

int PanelSlot(PanelSide side)
{
    // Gives the digit's value, so "3:/pub" is slot 3.
    const char* path = GetPanelPath(side);
    return IsConnectionPath(path) ? path[0] - '0' : -1;
}

void PostRereadSide(PanelSide side)
{
    // Posted, not sent: the re-read runs from the message loop after the caller has finished.
    // Without a main window nothing happens.
    if (const HWND main = MainFormPortWindow(); main != 0)
        PostMessage(main, WM_REREADPANELS, (side & 1) == LeftPanel ? RereadLeft : RereadRight, 0);
}

// The path is set first, because the posted re-read works on the path the panel has by then.
void RereadAtSlotDir(PanelSide side, int slot)
{
    SetPanelPath(side, (std::string(1, static_cast<char>('0' + slot)) + ":" + GetSlotDir(slot)).c_str());
    PostRereadSide(side);
}

// ---- directories ----

bool ChangeSlotDir(int slot, const std::string& dir)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr)
        return false;
    // A lone backslash stands for the root; other text is passed on as it is, so callers convert
    // separators themselves.
    t->SetDirectory(dir == "\\" ? std::string("/") : dir);
    return t->Success();
}

bool ChangeRemoteDirInPanel(const char* dir, PanelSide side)
{
    if (listingInProgress)
        return false;
    TListingGuard guard;
    return ChangeSlotDir(PanelSlot(side), dir != nullptr ? dir : "");
}

void InvalidatePanelDirCache(PanelSide side)
{
    if (const int slot = PanelSlot(side); slot >= 0)
        InvalidateSlotDirCache(slot);
}

// Returns an empty string for a local side and when the slot has no listing file for its current
// folder.
std::string GetPanelListingFile(PanelSide side)
{
    const int slot = PanelSlot(side);
    if (slot < 0)
        return {};
    char file[MAX_PATH] = {0};
    return GetSlotListingFile(slot, GetSlotDir(slot), file, sizeof file) ? std::string(file) : std::string();
}

void ResetPanelServerType(HWND, PanelSide side)
{
    if (const int slot = PanelSlot(side); slot >= 0) {
        ResetSlotServerType(slot);
        PostRereadSide(side);
    }
}

// ---- listing ----

WORD ListRemoteRecords(HWND owner, int slot, const char* mask, std::unique_ptr<tfilecollection>& list, int sortMode,
                       bool descending, bool dirsByName, bool& unrecognised)
{
    list.reset();
    unrecognised = false;
    auto fresh = std::make_unique<tfilecollection>(50, 50, sortMode, descending, dirsByName, 0, 0);
    // Servers may list the same name twice; with Duplicates set, the list does not turn the second
    // one away for that.
    fresh->Duplicates = true;
    int records = 0, named = 0;
    if (!ReadRecords(owner, slot, mask, *fresh, records, named)) {
        // An abort returns before list is filled, so the caller holds a null list and not a
        // partial one.
        LastFileError = 6;
        return RemoteDirAborted;
    }
    list = std::move(fresh);
    // More than four records with fewer than two names suggests unreadable lines: 5 records with 1
    // name count as unrecognised, 4 with none do not. Proxy and cable slots are exempt.
    unrecognised = !IsHttpProxySlot(slot) && !IsLptSlot(slot) && records > 4 && named < 2;
    return RemoteDirListed;
}

WORD ReadRemoteDir(HWND owner, HWND, int slot, const char* mask, std::unique_ptr<tfilecollection>& list,
                   int sortMode, bool descending, bool dirsByName, bool& unrecognised, PanelSide)
{
    list.reset();
    unrecognised = false;
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr || !t->CheckConnected())
        return RemoteDirNotConnected;
    for (;;) {
        t->PurgeStaleListings();
        DefineServerTypeIfAsked(owner, slot);
        const WORD r = ListRemoteRecords(owner, slot, mask, list, sortMode, descending, dirsByName, unrecognised);
        // Leaves on an abort, on a readable listing, or once the user has declined. In the last
        // case unrecognised stays true, so ShowListing can still warn.
        if (r != RemoteDirListed || !unrecognised || !AskServerType)
            return r;
        if (MessageBox(owner,
                       "This server type was not recognized! Do you want to define it as a new server type?",
                       "ftp", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            AskServerType = false;
            return RemoteDirListed;
        }
        // Marks the type as to be defined; the next pass opens the dialog through
        // DefineServerTypeIfAsked and then lists again with the result.
        t->SetServerType("$$def", nullptr);
    }
}

namespace {

// Both panels on one slot: another slot on the same host, or a second connection to it; -1
// when there is none (the user was told).
int SecondSlotFor(HWND owner, int slot, PanelSide side)
{
    // An already open slot on the same host is preferred to a new connection, unless the other
    // panel shows it.
    for (int n = 0; n < 10; ++n)
        if (n != slot && SameHostSlots(n, slot) && PanelSlot(OtherSide(side)) != n)
            return n;
    int fresh = -1;
    if (!IsLptSlot(slot)) {
        fresh = FindFreeSlot();
        if (fresh >= 0) {
            CreateSlotConnection(fresh, owner, IsHttpProxySlot(slot), false);
            LoadAsciiExtensions(fresh);
            SetSlotShowHidden(fresh, ShowHiddenFiles);
            // A slot whose connection fails is freed at once, so it does not stay taken, and the
            // function ends with the beep and the message below.
            if (!ConnectSlotLike(owner, slot, fresh, true)) {
                FreeSlotConnection(fresh);
                fresh = -1;
            }
        }
    }
    if (fresh < 0) {
        MessageBeep(MB_ICONHAND);
        if (!IsLptSlot(slot))
            MessageBox(owner, "You need to open a second connection to have 2 FTP panels side by side!", "ftp",
                       MB_OK | MB_ICONEXCLAMATION);
    }
    return fresh;
}

// The listing shown in the side; true when the slot is connected afterwards.
bool ShowListing(HWND owner, int slot, const std::string& path, const char* mask, PanelSide side, bool keep)
{
    TPanelState& p = PanelState[side & 1];
    TPanelPosition position;
    // Must be taken before FileList is replaced below, as the names come from the old list.
    if (keep)
        GetTopAndCaretNames(p.FileList.get(), side, position);
    std::unique_ptr<tfilecollection> list;
    bool unrecognised = false;
    if (IsSlotConnected(slot))
        ReadRemoteDir(owner, 0, slot, mask, list, p.SortColumn, p.Descending != 0, SortDirsByName, unrecognised, side);
    // Asked again after reading, because the connection can drop during the listing itself. The
    // reconnect goes into the same slot, and the folder is then read once more.
    if (!IsSlotConnected(slot)) {
        if (MessageBox(owner, "Connection lost, reconnect?", "ftp", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            if (const HWND main = MainFormPortWindow(); main != 0)
                PostMessage(main, WM_REREADPANELS, RereadDriveBars, 0);
            return false;
        }
        if (!ConnectSlotLike(owner, slot, slot, true))
            return false;
        ReadRemoteDir(owner, 0, slot, mask, list, p.SortColumn, p.Descending != 0, SortDirsByName, unrecognised, side);
    }
    // An aborted or failed read still shows an empty list, so the panel never holds a null
    // FileList after this point.
    if (!list)
        list = std::make_unique<tfilecollection>(10, 10, p.SortColumn, p.Descending != 0, SortDirsByName, 0, 0);
    p.FileList = std::move(list);
    p.ListingCheckValue = ListingCheckValueOf(*p.FileList);
    ShowPanelList(side, static_cast<char>('0' + slot), path.c_str(), keep || !PendingFocusName.empty(), true,
                  p.ViewMode, position);
    if (unrecognised && warnUnrecognised) {
        warnUnrecognised = false;
        MessageBox(owner,
                   "Sorry, Korvane could not understand the file listing from this FTP server.\n"
                   "You should try a pure FTP client like ws_ftp with this site.",
                   "ftp", MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}

}  // namespace

bool LoadRemotePanel(HWND owner, std::string& path, const char* mask, PanelSide side, bool keepSelection)
{
    // The shortest path is a digit and ":", as in "3:"; anything shorter has no slot to read.
    if (listingInProgress || path.size() < 2)
        return false;
    TListingGuard guard;
    int slot = path[0] - '0';
    const int first = slot;
    if (PanelSlot(OtherSide(side)) == slot) {
        slot = SecondSlotFor(owner, slot, side);
        if (slot < 0) {
            // When both sides are already on the one slot, path is handed back as this side's last
            // local folder, so the caller has somewhere else to go.
            if (PanelSlot(OtherSide(side)) == PanelSlot(side)) {
                char local[MAX_PATH];
                GetLastLocalPath(side, local);
                path = local;
            }
            return false;
        }
        if (const HWND main = MainFormPortWindow(); main != 0)
            SendMessage(main, WM_REREADPANELS, RereadDriveBars, 0);
    }
    // Drops the digit and colon and one trailing backslash, then turns the separators: "3:\pub\"
    // gives "/pub". A single "\" is kept and becomes the root.
    std::string dir = path.substr(std::min<std::size_t>(path.size(), 2));
    if (dir.size() > 1 && dir.back() == '\\')
        dir.pop_back();
    std::replace(dir.begin(), dir.end(), '\\', '/');
    // Without a folder the slot stays where it is, except that a newly chosen second slot starts
    // in the first slot's folder.
    if (!dir.empty())
        ChangeSlotDir(slot, dir);
    else if (slot != first)
        ChangeSlotDir(slot, GetSlotDir(first));
    if (!PanelIsRemote(side))
        RememberLocalPath(side);
    // Rebuilt from the slot's own answer, since the slot may have changed and the server may name
    // the folder differently from the request.
    path = std::string(1, static_cast<char>('0' + slot)) + ":" + GetSlotDir(slot);
    const bool shown = ShowListing(owner, slot, path, mask, side, keepSelection);
    // Freed last, because ShowListing may still reconnect this slot and needs its connection data
    // for that.
    if (!IsSlotConnected(slot))
        FreeSlotConnection(slot);
    return shown;
}
