// The FTP transport's folder listings: LIST into a private listing file kept in the listing cache,
// its lines read one entry at a time through the listing parser (or the server type's templates),
// and the removal of a whole remote folder tree walked over those listings.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "platform/win16/user.h"
#include "remote/listparse.h"
#include "remote/listtemplate.h"
#include "remote/tovinftp.h"

namespace {

// The most one entry's line (with a continuation or a template's second line) may take.
constexpr WORD kEntryWindow = 512;

// rec.flag: a sector-list header was seen, so the dashes line below it switches the server type.
constexpr BYTE kSectorHeaderSeen = 1;

constexpr std::int16_t kHostVms = 2;
constexpr std::int16_t kHostSectorList = 19;

// The line that starts at from: its length up to the first CR or LF and the length of its end
// (2 for CR LF, 1 for a lone CR or LF, 0 when text holds no line end after from).
void CutLine(std::string_view text, std::size_t from, std::size_t& length, std::size_t& terminator)
{
    // A plain scan: it runs once for every line of a listing of maybe 100,000 entries.
    std::size_t end = from;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    if (end == text.size()) {
        length = text.size() - from;
        terminator = 0;
        return;
    }
    length = end - from;
    terminator = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
}

bool Holds(std::string_view line, const char* word) { return line.find(word) != std::string_view::npos; }

// The open listing file is kept in rec as its handle + 1, so that 0 means none.
FsHandle ListingHandleOf(const RemoteSearchRec& rec) { return static_cast<FsHandle>(rec.listingHandle - 1); }

// Where the next entry starts in the listing file, kept in the record's private bytes.
std::uint64_t ListingOffsetOf(const RemoteSearchRec& rec)
{
    std::uint64_t at = 0;
    std::memcpy(&at, rec.priv, sizeof at);
    return at;
}
void SetListingOffset(RemoteSearchRec& rec, std::uint64_t at) { std::memcpy(rec.priv, &at, sizeof at); }

// The listing file is read in blocks of this size.
constexpr DWORD kListingBlock = 60 * 1024;

}  // namespace

// ---- fetching a listing ----

std::uint64_t FtpListingLimit = std::uint64_t(64) << 20;

bool TTovinFtp::FetchListing(const std::string& dir, std::string& file)
{
    FireStatusText(LangStr(1207), LogDialogue);
    busy_ = true;
    file = NewListingFile();
    DownloadTarget out;
    if (file.empty() || !out.Open(file)) {
        FireStatusMessage("Write error! " + file, LogWarning);
        if (!file.empty())
            FsDeleteFile(file.c_str(), false);
        file.clear();
        busy_ = false;
        return true;  // no listing file, but nothing was aborted either
    }
    std::int16_t result = TransferFailed;
    bool received = false;
    if (OpenDataConnection('A')) {
        const char* command = ServerListsLaT ? (showHiddenFiles_ ? "LIST -laT\r\n" : "LIST -lT\r\n")
                                             : (showHiddenFiles_ ? "LIST -la\r\n" : "LIST\r\n");
        if (SendCommandLine(command) == 1) {
            TransferPosition = 0;
            receiveLimit_ = FtpListingLimit;
            overLimit_ = false;
            result = ReceiveData(0, 0, out);
            receiveLimit_ = 0;
            received = true;
        } else if (DataSocket != winsock::INVALID_SOCKET) {
            WinSock()->closesocket(DataSocket);
            DataSocket = winsock::INVALID_SOCKET;
        }
    }
    // A listing cut short (the user aborted a slow LIST) is still shown once, but never found
    // again in the cache; a refused or lost one, or one without any data, gives no entries.
    const bool partial =
        received && result != TransferOk && out.Written() != 0 && connected_ && !ConnectionLost && !overLimit_;
    if (overLimit_) {
        char text[120];
        std::snprintf(text, sizeof text, "The listing is larger than %llu MB and was stopped!",
                      static_cast<unsigned long long>(FtpListingLimit >> 20));
        ShowFtpMessage(GetActiveWindow(), text, false);
    }
    if ((result == TransferOk || partial) && out.Commit()) {
        AddCachedListing(result == TransferOk ? dir : std::string("."), file);
        busy_ = false;
        return true;
    }
    out.Fail(false);
    FsDeleteFile(file.c_str(), false);
    file.clear();
    busy_ = false;
    return false;
}

void TTovinFtp::FindFirst(HWND, RemoteSearchRec& rec)
{
    success_ = false;
    rec.listingHandle = 0;
    rec.flag = 0;
    if (!CheckConnected()) {
        LastFileError = RemoteFindNoMore;
        return;
    }
    const std::string dir = GetDirectory();
    std::string file;
    if (!FindCachedListing(dir, file) && !FetchListing(dir, file)) {
        LastFileError = RemoteFindAborted;
        return;
    }
    if (file.empty()) {
        LastFileError = RemoteFindNoMore;
        return;
    }
    const FsHandle h = FsOpen(file.c_str(), fmOpenRead);
    if (LastFileError != 0)
        return;
    rec.listingHandle = static_cast<std::intptr_t>(h) + 1;
    SetListingOffset(rec, 0);
    if (listingBlock_.handle == h)
        listingBlock_.handle = FsNoHandle;  // a handle of a listing closed before
    rec.attr = ListingAttrDir;
    rec.time = rec.date = 0;
    rec.size = rec.sizeHigh = 0;
    rec.mode = 0;
    std::strcpy(rec.name, "..");
    LastFileError = RemoteFindOk;
    success_ = true;
}

// ---- reading entries ----

void TTovinFtp::FindNext(RemoteSearchRec& rec)
{
    success_ = false;
    if (rec.listingHandle == 0) {
        LastFileError = RemoteFindNoMore;
        return;
    }
    const FsHandle h = ListingHandleOf(rec);
    std::vector<std::string> templates;
    for (int i = 0; i < TemplateLineCount(); ++i)
        templates.emplace_back(GetServerTemplateLine(i));
    for (;;) {
        const std::uint64_t start = ListingOffsetOf(rec);
        ListingBlock& block = listingBlock_;
        const bool held = block.handle == h && start >= block.start && start <= block.start + block.data.size() &&
                          (block.atEnd || start + kEntryWindow <= block.start + block.data.size());
        if (!held) {
            block.handle = FsNoHandle;
            block.data.resize(kListingBlock);
            if (FsSeek64(h, static_cast<std::int64_t>(start), 0) != static_cast<std::int64_t>(start)) {
                LastFileError = RemoteFindNoMore;
                return;
            }
            const DWORD read = FsReadLong(h, block.data.data(), kListingBlock);
            if (read == static_cast<DWORD>(-1) || LastFileError != 0) {
                LastFileError = RemoteFindNoMore;
                return;
            }
            block.data.resize(read);
            block.start = start;
            block.atEnd = read < kListingBlock;
            block.handle = h;
        }
        const std::size_t from = static_cast<std::size_t>(start - block.start);
        const std::size_t got = std::min<std::size_t>(kEntryWindow, block.data.size() - from);
        if (got == 0) {
            LastFileError = RemoteFindNoMore;
            return;
        }
        const char* buffer = block.data.data() + from;
        const std::string_view text(buffer, got);
        std::size_t length = 0, terminator = 0;
        CutLine(text, 0, length, terminator);
        std::string_view line = text.substr(0, length);
        std::string joined;  // a line continued in the next one
        std::size_t next = length + terminator;
        if (terminator == 0) {
            next = got;  // no line end in the window: the line is cut there
        } else if (HostType == kHostVms && next < text.size() && text[next] == ' ') {
            // A VMS entry too long for one line goes on in the next, which starts with a blank.
            std::size_t more = 0, moreEnd = 0;
            CutLine(text, next, more, moreEnd);
            joined = std::string(line) + std::string(terminator, ' ');
            joined += text.substr(next, more);
            line = joined;
            next += more + moreEnd;
        }
        // The line after it, which only a template's line-break letter reads.
        std::size_t secondLength = 0, secondEnd = 0;
        if (!templates.empty() && next < text.size())
            CutLine(text, next, secondLength, secondEnd);
        const std::string_view second = next < text.size() ? text.substr(next, secondLength) : std::string_view();

        ListingEntry entry;
        bool parse = true;
        if (HostType == 0) {
            if (Holds(line, "Owner") && Holds(line, "Last modified") && Holds(line, "Sector") &&
                Holds(line, "Bytecount")) {
                rec.flag |= kSectorHeaderSeen;
                parse = false;
            } else if ((rec.flag & kSectorHeaderSeen) != 0 && Holds(line, "-----------")) {
                HostType = kHostSectorList;
                parse = false;
            }
        }
        if (parse && !templates.empty()) {
            bool approximate = false, usesNext = false;
            if (ParseWithTemplates(line, second, templates, entry, approximate, usesNext) < 0)
                entry = ListingEntry{};
            else if (usesNext && secondEnd != 0)
                next += secondLength + secondEnd;
            if (approximate)
                SetSizesExact(false);
        } else if (parse) {
            auto type = static_cast<FtpHostType>(HostType);
            ParseListingLine(line, type, entry);
            HostType = static_cast<std::int16_t>(type);
        }
        SetListingOffset(rec, start + next);
        if (!entry.name.empty() && entry.name != "." && entry.name != "..") {
            FillSearchRec(rec, entry);
            LastFileError = RemoteFindOk;
            success_ = true;
            return;
        }
    }
}

void TTovinFtp::FindClose(RemoteSearchRec& rec)
{
    success_ = true;
    if (rec.listingHandle != 0) {
        if (listingBlock_.handle == ListingHandleOf(rec))
            listingBlock_.handle = FsNoHandle;
        FsClose(ListingHandleOf(rec));
    }
    rec.listingHandle = 0;
}

void TTovinFtp::RestartListing(RemoteSearchRec& rec) { SetListingOffset(rec, 0); }

// ---- removing a tree ----

bool TTovinFtp::RemoveDirTree(const std::string& name)
{
    success_ = false;
    // "", ".", ".." and "/" name the folder shown, one above it or the root: never removed.
    if (NameLeavesItsFolder(name) || !CheckConnected())
        return false;
    const std::string back = GetDirectory();
    SetDirectory(name);
    if (!success_)
        return false;
    bool stop = false;
    RemoveDirTreeWorker(stop);
    if (IsAbsoluteRemotePath(back))
        SetDirectory(back);
    else
        ChangeDirUp();
    // The tree counts as removed only when its folder is gone.
    const bool ok = !stop && RemoveDir(name);
    success_ = ok;
    return ok;
}

void TTovinFtp::RemoveDirTreeWorker(bool& stop)
{
    RemoteSearchRec rec;
    FindFirst(0, rec);
    // Files and links first: a link is removed itself, never followed.
    while (LastFileError == RemoteFindOk && !stop) {
        const std::string entry = rec.name;
        const bool link = (rec.attr & ListingAttrLink) != 0;
        if ((link || (rec.attr & ListingAttrDir) == 0) && entry != "." && entry != "..") {
            FireFileTransferMessage(entry.c_str(), "TRASH");
            if (!DeleteFile(entry) && link)
                RemoveDir(entry);
            if (aborted_)
                stop = true;
        }
        if (!stop)
            FindNext(rec);
    }
    if (stop) {
        FindClose(rec);
        return;
    }
    // Then the folders, each emptied the same way and removed.
    if (rec.listingHandle != 0) {
        RestartListing(rec);
        FindNext(rec);
    } else {
        FindFirst(0, rec);
    }
    while (LastFileError == RemoteFindOk && !stop) {
        const std::string entry = rec.name;
        // Only a plain name of this folder is entered: a listed "../x" or "/x" would walk out of
        // the tree being removed.
        if ((rec.attr & ListingAttrDir) != 0 && (rec.attr & ListingAttrLink) == 0 && IsSafeRemoteComponent(entry)) {
            const std::string here = GetDirectory();
            SetDirectory(entry);
            if (success_) {
                RemoveDirTreeWorker(stop);
                SetDirectory(here);
                if (!success_)
                    break;
                if (!stop)
                    RemoveDir(entry);
            }
        }
        if (aborted_)
            stop = true;
        if (!stop)
            FindNext(rec);
    }
    FindClose(rec);
}
