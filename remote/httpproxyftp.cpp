/*
 * Carries out an FTP connection's operations through an HTTP proxy, turning a listing, download,
 * upload or delete into a THttpGet request for an "ftp" address. No connection stands between
 * requests: being connected means that a folder could be listed, and changing folder while
 * connected is a trial listing of it. A folder page goes into a private file, is converted from
 * HTML to text lines and filed in the listing cache; FindFirst splits it, FindNext parses it entry
 * by entry and FindClose drops it. RunRequestLoop repeats a request after login questions and
 * redirects, while current_ lets Abort, the speed limit and pausing reach it. Outcomes stay in
 * success_ and aborted_ until the next operation overwrites them, so callers read them at once.
 */
#include "remote/httpproxyftp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/langunit.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "remote/listhtml.h"
#include "remote/listparse.h"
#include "remote/listtemplate.h"
#include "remote/proxylisting.h"

namespace {

// The request outcomes told apart here; a code without a name in this list ends the request loop
// and counts as a plain failure.
constexpr HttpGetResult kHttpOk = 0;
constexpr HttpGetResult kHttpNeedLogin = 17;
constexpr HttpGetResult kHttpRefused = 18;
constexpr HttpGetResult kHttpRedirect = 20;
constexpr HttpGetResult kHttpProxyLogin = 23;
constexpr HttpGetResult kHttpShort = 24;
constexpr HttpGetResult kHttpConnectAborted = 6, kHttpAborted = 13;
// A download that ended short of the size the proxy announced.
constexpr std::int16_t kTransferShort = 3;
// Login questions and redirects share this limit, so a proxy that keeps asking or redirecting
// cannot hold an operation in an endless loop.
constexpr int kMaxRequests = 5;
// A folder page larger than this is not read (no proxy sends one for a real folder).
constexpr std::int64_t kListingMax = 64LL << 20;

// The whole of a small local file; false when it cannot be read or is too large.
bool ReadLocalFile(const std::string& name, std::string& text)
{
    // Cleared first, so a failed open leaves no old text behind. After a failed read the text has
    // its full size with zero bytes at the end, so the result must be checked before the text is
    // used.
    text.clear();
    const FsHandle h = FsOpen(name.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return false;
    const std::int64_t size = FsFileSize64(h);
    bool ok = size >= 0 && size <= kListingMax;
    if (ok)
        text.resize(static_cast<std::size_t>(size));
    std::size_t have = 0;
    while (ok && have < text.size()) {
        WORD got = 0;
        // The count is a WORD, hence blocks of at most 32768: a file of 70000 bytes is read as
        // 32768, 32768 and 4464. A read that brings nothing before the expected size is reached
        // counts as a failure.
        FsRead(h, text.data() + have, static_cast<WORD>(std::min<std::size_t>(text.size() - have, 32768)), got);
        if (LastFileError != 0 || got == 0)
            ok = false;
        have += got;
    }
    FsClose(h);
    return ok;
}

// Text into a private file through the download target (complete or not at all).
bool WriteLocalFile(const std::string& name, std::string_view text)
{
    DownloadTarget out;
    if (!out.Open(name))
        return false;
    if (!out.Write(text.data(), text.size())) {
        out.Fail(false);
        return false;
    }
    return out.Commit();
}

// A copy of a complete local file over target, through the download target.
bool CopyOverTarget(const std::string& source, const std::string& target)
{
    const FsHandle in = FsOpen(source.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return false;
    DownloadTarget out;
    bool ok = out.Open(target);
    std::string block(32768, '\0');
    // Reaching the end of the source leaves ok true, a failed read or write makes it false, and a
    // target that did not open skips the loop. Commit therefore runs only after the whole source
    // was copied.
    while (ok) {
        WORD got = 0;
        FsRead(in, block.data(), static_cast<WORD>(block.size()), got);
        if (LastFileError != 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        ok = out.Write(block.data(), got);
    }
    FsClose(in);
    if (ok)
        return out.Commit();
    // The target may be the thing that failed to open, and then there is nothing to give up.
    if (out.IsOpen())
        out.Fail(false);
    return false;
}

// One converted line as an entry; false when the line gives none.
bool ParseProxyLine(std::string_view line, const std::string& current, const std::vector<std::string>& templates,
                    ListingEntry& entry, std::string& lastName)
{
    std::string name, rest;
    bool isDir = false, isLink = false;
    // lastName changes only when a line yields a name, and it is this name that is checked next; a
    // line without one is dropped even if an earlier name was good.
    if (ParseHtmlListing(line, current, name, isDir, isLink, rest) && !name.empty())
        lastName = name;
    if (!IsProxyEntryName(lastName) || name.empty())
        return false;
    rest = ProxyLineText(rest);
    // The line is put together again as columns followed by the name, so that the parsers for
    // plain FTP listings can read it.
    const std::string full = rest + " " + name;
    entry = ListingEntry{};
    // When server templates exist they replace the built-in parsers altogether: a line that fits
    // none of them gives no entry instead of falling back.
    if (!templates.empty()) {
        bool approximate = false, nextLine = false;
        if (ParseWithTemplates(full, {}, templates, entry, approximate, nextLine) < 0)
            return false;
    } else {
        // The Unix format is tried first. If it leaves the size or the date open, a second pass
        // with automatic detection fills just the missing values and may add the folder flag; what
        // the first pass found stays.
        FtpHostType unix = FtpHostType::Unix;
        ParseListingLine(full, unix, entry);
        if (entry.size <= 0 || entry.dateTime == ListingDateUnknown || entry.dateTime == ListingDateNotGiven) {
            ListingEntry second;
            FtpHostType automatic = FtpHostType::Unknown;
            ParseListingLine(full, automatic, second);
            if (entry.dateTime == ListingDateUnknown || entry.dateTime == ListingDateNotGiven)
                entry.dateTime = second.dateTime;
            if (entry.size <= 0)
                entry.size = second.size;
            entry.attr |= second.attr & ListingAttrDir;
        }
        if (entry.name.size() < name.size())
            entry.name = name;
        std::int64_t size = 0;
        std::uint32_t dateTime = ListingDateUnknown;
        std::uint8_t attr = 0;
        std::uint16_t mode = 0;
        // A third reading takes the columns alone, in upper case. It supplies a date only where
        // none is known yet, and the larger size wins: 0 from above and 1536 from here give 1536.
        ParseDirectoryLinkListing(kvwin::UpperText(rest), size, dateTime, attr, mode);
        if ((entry.dateTime == ListingDateUnknown || entry.dateTime == ListingDateNotGiven) &&
            dateTime != ListingDateUnknown)
            entry.dateTime = dateTime;
        if (size > entry.size)
            entry.size = size;
        if (attr & ListingAttrDir)
            entry.attr |= ListingAttrDir;
    }
    // The page's name is the one to use: the columns around it may cut a name with blanks.
    entry.name = name;
    if (isDir)
        entry.attr |= ListingAttrDir;
    // The page does not tell what a link points to, so a name without a dot is taken for a folder:
    // a link "pub" becomes one, a link "readme.txt" stays a file.
    if (isLink) {
        entry.attr |= ListingAttrLink;
        if (name.find('.') == std::string::npos)
            entry.attr |= ListingAttrDir;
    }
    // Runs after the link rule, so a link taken for a folder loses its size as well.
    if (entry.attr & ListingAttrDir)
        entry.size = 0;
    // Both markers for a missing date become 0 here, so they do not leave this function.
    if (entry.dateTime == ListingDateUnknown || entry.dateTime == ListingDateNotGiven)
        entry.dateTime = 0;
    return IsProxyEntryName(entry.name);
}

// The current request of an operation: set while it runs, so that Abort and the speed settings
// reach it, and cleared when the operation ends.
class CurrentRequest {
public:
    // Holds a reference to the caller's pointer, not a copy, so the destructor resets the very
    // pointer that Abort reads, on whichever path the operation ends.
    CurrentRequest(THttpGet*& slot, THttpGet& request) : slot_(slot) { slot_ = &request; }
    ~CurrentRequest() { slot_ = nullptr; }
    CurrentRequest(const CurrentRequest&) = delete;
    CurrentRequest& operator=(const CurrentRequest&) = delete;

private:
    THttpGet*& slot_;
};

// A remote path as it goes into an "ftp://" address: blanks and the reserved characters escaped,
// so that a '#', '%' or ';' in a name reaches the server as part of the name.
std::string EncodedPath(std::string path)
{
    // An escaped character takes three places, so three times the length is always enough and
    // nothing is cut: "a b#" may grow to 12 and becomes "a%20b%23" with 8. The '/' is not among
    // the escaped characters, so the path keeps its folders.
    UrlEncodeText(path, 3 * path.size(), true);
    return path;
}

} // namespace

THttpProxyFtp::THttpProxyFtp(TComponent* owner) : TProtoFtp(owner)
{
    connected_ = busy_ = aborted_ = resumeUploadSupported_ = false;
    success_ = true;
}

THttpProxyFtp::~THttpProxyFtp() = default;

bool THttpProxyFtp::IsAnonymous() const
{
    // Upper and lower case are alike here. An empty user name is not anonymous, which makes
    // RunRequestLoop ask for a login.
    return kvwin::UpperText(username) == "ANONYMOUS";
}

void THttpProxyFtp::CreateProxyRequest(THttpGet& request) const
{
    request.protocol = "ftp";
    request.hostname = hostname;
    // An anonymous login leaves both fields of the request empty; RunRequestLoop lets that pass
    // for this user name only.
    if (!IsAnonymous()) {
        request.username = username;
        request.password = password;
    }
    request.FirewallHost = FirewallHost;
    request.proxyusername = FirewallUser;
    request.proxypassword = FirewallPass;
    // The client's lines reach the same receivers as the connection's own.
    if (OnStatusMessage) {
        // The handler is captured by value, and the receiver gets this connection as the sender
        // instead of the short-lived request.
        const auto forward = OnStatusMessage;
        TProtoFtp* owner = const_cast<THttpProxyFtp*>(this);
        request.OnStatusMessage = [forward, owner](void*, const std::string& line, void*, std::int16_t kind) {
            forward(owner, line, owner, kind);
        };
    }
    if (OnProgressMessage) {
        const auto forward = OnProgressMessage;
        TProtoFtp* owner = const_cast<THttpProxyFtp*>(this);
        // progress is handed on by reference, so a value below 0 set by the receiver gets back to
        // the client and aborts the transfer.
        request.OnProgressMessage = [forward, owner](void*, std::int16_t& progress) { forward(owner, progress); };
    }
}

bool THttpProxyFtp::AskCredentials(THttpGet& request, bool proxy)
{
    // Without a handler nobody can be asked, which counts as a refusal.
    if (!OnRequeststring)
        return false;
    RequestAutoFlags flags = 0;
    std::string user = proxy ? request.proxyusername : request.username;
    std::string pass = proxy ? request.proxypassword : request.password;
    if (!OnRequeststring(this, proxy ? RequestKind::FirewallUserName : RequestKind::UserName, user, 255, flags))
        return false;
    if (!OnRequeststring(this, proxy ? RequestKind::FirewallPassword : RequestKind::Password, pass, 255, flags))
        return false;
    // Stored only after both questions were answered, so a cancelled second question changes
    // nothing. The answers go into the request for the next try and into the connection for later
    // requests.
    if (proxy) {
        FirewallUser = request.proxyusername = user;
        FirewallPass = request.proxypassword = pass;
    } else {
        username = request.username = user;
        password = request.password = pass;
    }
    return true;
}

// Sends one request until it succeeds, fails for good or has been tried kMaxRequests times. If the
// last try still ends in a login question or a redirect, that code is returned and the callers
// treat it as a failure.
HttpGetResult THttpProxyFtp::RunRequestLoop(THttpGet& request, RequestKindOf kind, std::int64_t offset)
{
    HttpGetResult result = kHttpRefused;
    for (int n = 0; n < kMaxRequests; ++n) {
        const std::string remote = request.hostname + request.remotename();
        if (kind == RequestKindOf::Download)
            FireFileTransferMessage(remote.c_str(), request.localname.c_str());
        else if (kind == RequestKindOf::Upload)
            FireFileTransferMessage(request.localname.c_str(), remote.c_str());
        else
            FireFileTransferMessage(remote.c_str(), "");
        // For a named user an empty name or password is asked for before anything is sent; this
        // round counts towards the limit too.
        if (!IsAnonymous() && (request.username.empty() || request.password.empty()))
            result = kHttpNeedLogin;
        else if (kind == RequestKindOf::Download)
            result = request.Download();
        else if (kind == RequestKindOf::Upload)
            result = request.Upload(offset);
        else
            result = request.Delete();
        // Answered questions of either kind become kHttpNeedLogin, which repeats the request; a
        // refused one becomes kHttpRefused and leaves the loop. So a proxy login (23) that is
        // answered turns into 17 and the next round sends the new credentials.
        if (result == kHttpNeedLogin || result == kHttpProxyLogin)
            result = AskCredentials(request, result == kHttpProxyLogin) ? kHttpNeedLogin : kHttpRefused;
        if (result != kHttpNeedLogin && result != kHttpRedirect)
            break;
    }
    return result;
}

std::int16_t THttpProxyFtp::ProxyDownload(const std::string& path, const std::string& localFile,
                                          std::uint64_t size, bool resume)
{
    aborted_ = false;
    THttpGet request;
    CreateProxyRequest(request);
    request.SetRemoteName(EncodedPath(path));
    request.localname = localFile;
    request.Resume = resume;
    // Has to follow SetRemoteName, which sets DataSize back to 0.
    request.DataSize = static_cast<std::int64_t>(size);
    request.NoCache = noCacheNext_;
    request.SpeedLimit = speedLimit_;
    request.Paused = paused_;
    // The wish to pass by the proxy's cache holds for one download, whose request has already
    // taken it over, retries included.
    noCacheNext_ = false;
    // Declared after the request and so destroyed before it: current_ never points to a request
    // that is gone.
    const CurrentRequest running(current_, request);
    const HttpGetResult outcome = RunRequestLoop(request, RequestKindOf::Download, 0);
    // Abort may have set the flag while the request ran, so the outcome can only add to it.
    aborted_ = aborted_ || outcome == kHttpConnectAborted || outcome == kHttpAborted;
    if (outcome == kHttpOk)
        return TransferOk;
    // A short transfer keeps its own code, so that FetchProxyListing and the callers of GetFile
    // can tell it from a failure.
    return outcome == kHttpShort ? kTransferShort : TransferFailed;
}

std::int16_t THttpProxyFtp::ProxyUpload(const std::string& path, const std::string& localFile, std::int64_t offset)
{
    aborted_ = false;
    THttpGet request;
    CreateProxyRequest(request);
    request.SetRemoteName(EncodedPath(path));
    request.localname = localFile;
    // An offset other than 0 means going on with a partly sent file; PutFile passes 0.
    request.Resume = offset != 0;
    request.ResumeOffset = offset;
    request.SpeedLimit = speedLimit_;
    request.Paused = paused_;
    const CurrentRequest running(current_, request);
    const HttpGetResult outcome = RunRequestLoop(request, RequestKindOf::Upload, offset);
    aborted_ = aborted_ || outcome == kHttpConnectAborted || outcome == kHttpAborted;
    return outcome == kHttpOk ? TransferOk : TransferFailed;
}

// ---- folders ----

std::string THttpProxyFtp::GetDirectory()
{
    success_ = true;
    return CurrentDir;
}

void THttpProxyFtp::SetDirectory(const std::string& dir)
{
    const std::string old = CurrentDir;
    // Set before the listing, because FindFirst lists whatever CurrentDir names; the old folder
    // comes back if that fails.
    CurrentDir = NextProxyDirectory(CurrentDir, dir);
    // Without a connection the folder is only noted, and no request is sent.
    if (!connected_) {
        success_ = true;
        return;
    }
    RemoteSearchRec rec;
    FindFirst(0, rec);
    // Saved here because FindClose sets success_ to true.
    const bool listed = success_;
    FindClose(rec);
    if (!listed)
        CurrentDir = old;
    success_ = listed;
}

bool THttpProxyFtp::ChangeDirUp()
{
    SetDirectory("..");
    return success_;
}

void THttpProxyFtp::SetShowHiddenFiles(bool) {}
// The client has requests for getting, putting and deleting only, so folder changes, renaming and
// raw commands report failure without contacting the proxy.
bool THttpProxyFtp::RemoveDir(const std::string&) { return false; }
bool THttpProxyFtp::RemoveDirTree(const std::string&) { return false; }
bool THttpProxyFtp::MakeDir(const std::string&) { return false; }
bool THttpProxyFtp::SendCommand(const char*) { return false; }
bool THttpProxyFtp::Rename(const char*, const char*) { return false; }
bool THttpProxyFtp::SetTransferMode(char) { return true; }
void THttpProxyFtp::SetTextExtensions(const char*) { textMasks_.clear(); }
// Each request opens a connection of its own, so there is no standing one that could have been
// lost.
bool THttpProxyFtp::CheckConnected() { return true; }

bool THttpProxyFtp::DeleteFile(const std::string& name)
{
    aborted_ = false;
    THttpGet request;
    CreateProxyRequest(request);
    // The name is appended as it is, so CurrentDir has to end in '/'.
    request.SetRemoteName(EncodedPath(CurrentDir + name));
    const CurrentRequest running(current_, request);
    const bool ok = RunRequestLoop(request, RequestKindOf::Delete, 0) == kHttpOk;
    // Otherwise the cached listing would go on showing the deleted file.
    if (ok)
        ForgetCachedListing(CurrentDir);
    success_ = ok;
    return ok;
}

std::int16_t THttpProxyFtp::Connect(bool)
{
    const std::string start = CurrentDir.empty() ? "/" : CurrentDir;
    // Must be set before SetDirectory, which without it would store the folder and report success
    // with no request made.
    connected_ = true;
    aborted_ = false;
    SetDirectory(start);
    // A start folder that cannot be listed is replaced by the root: "/pub/" fails, then "/" is
    // tried. After an abort by the user there is no second try.
    if (!success_ && start != "/" && !aborted_) {
        CurrentDir = "/";
        SetDirectory("/");
    }
    connected_ = success_;
    return success_ ? 0 : 1;
}

std::int16_t THttpProxyFtp::Disconnect()
{
    success_ = true;
    connected_ = false;
    FireStatusText("OFFLINE", LogOffline);
    return 0;
}

void THttpProxyFtp::Abort()
{
    // Set even when no request is running; the next operation clears it.
    aborted_ = true;
    if (current_ != nullptr)
        current_->Abort();
}

bool THttpProxyFtp::FetchProxyListing(const std::string& dir, std::string& file)
{
    FireStatusText(LangStr(1207), LogDialogue);
    // Stays set when this returns after the fetch; FindFirst clears it.
    busy_ = true;
    file = NewListingFile();
    if (file.empty()) {
        FireStatusMessage("Write error! (no temporary file)", LogWarning);
        busy_ = false;
        return false;
    }
    // The client writes only a file that is not there yet.
    FsDeleteFile(file.c_str(), false);
    const std::int16_t result = ProxyDownload(dir, file, 0, false);
    std::string page;
    const bool read = ReadLocalFile(file, page);
    bool good = false;
    // The proxy may report an error as an ordinary page, so the content is checked whatever the
    // transfer result says. Its lines go to the log and no listing is kept.
    if (read && IsProxyErrorPage(page)) {
        for (const std::string& line : ProxyErrorLines(page))
            FireStatusMessage(line, LogDialogue);
    } else if (read && (result == TransferOk || !page.empty())) {
        // A page cut short still lists what arrived.
        good = WriteLocalFile(file, ConvertHtmlListing(page));
    }
    if (!good) {
        FsDeleteFile(file.c_str(), false);
        return false;
    }
    // Only a complete page is filed under its folder; one cut short goes under "." so that it does
    // not stand for the folder's full content.
    if (result == TransferOk)
        AddCachedListing(dir, file);
    else
        AddCachedListing(".", file);
    return true;
}

void THttpProxyFtp::FindFirst(HWND, RemoteSearchRec& rec)
{
    aborted_ = false;
    rec = RemoteSearchRec{};
    lines_.clear();
    nextLine_ = 0;
    const std::string dir = GetDirectory();
    std::string file;
    // The proxy is asked only when the cache has no listing for this folder.
    bool have = FindCachedListing(dir, file) || FetchProxyListing(dir, file);
    std::string text;
    if (have)
        have = ReadLocalFile(file, text);
    if (have) {
        std::size_t from = 0;
        while (from < text.size()) {
            // CR and LF each end a line and empty pieces are dropped, so "a\r\nb" gives the two
            // lines "a" and "b".
            std::size_t end = text.find_first_of("\r\n", from);
            if (end == std::string::npos)
                end = text.size();
            if (end > from)
                lines_.emplace_back(text.substr(from, end - from));
            from = end + 1;
        }
        // The first entry is a made-up ".." with the folder attribute; the page's own lines start
        // with FindNext. An empty folder thus still counts as listed.
        rec.listingHandle = 1;
        rec.attr = 0x10;
        std::strcpy(rec.name, "..");
        LastFileError = RemoteFindOk;
    } else {
        LastFileError = RemoteFindNoMore;
    }
    busy_ = false;
    // Both branches above set LastFileError, because the file functions called before leave their
    // own value in it.
    success_ = LastFileError == 0;
}

void THttpProxyFtp::FindNext(RemoteSearchRec& rec)
{
    rec.name[0] = '\0';
    std::vector<std::string> templates;
    for (int i = 0; i < TemplateLineCount(); ++i)
        if (const char* t = GetServerTemplateLine(i))
            templates.emplace_back(t);
    std::string lastName;
    // Headings and other lines without an entry are skipped, and nextLine_ moves on past them, so
    // a call may use up several lines. A handle of 0, as after FindClose, ends the search at once.
    while (rec.listingHandle != 0 && nextLine_ < lines_.size()) {
        ListingEntry entry;
        if (ParseProxyLine(lines_[nextLine_++], CurrentDir, templates, entry, lastName)) {
            FillSearchRec(rec, entry);
            LastFileError = RemoteFindOk;
            success_ = true;
            return;
        }
    }
    LastFileError = RemoteFindNoMore;
    success_ = false;
}

void THttpProxyFtp::FindClose(RemoteSearchRec& rec)
{
    rec.listingHandle = 0;
    lines_.clear();
    nextLine_ = 0;
    success_ = true;
}

// ---- files ----

std::int16_t THttpProxyFtp::GetFile(const char* remoteName, const char* localName, std::uint64_t remoteSize,
                                    FtpTransferModeChar, bool resume)
{
    canResume_ = false;
    const std::string remote = remoteName != nullptr ? remoteName : "";
    const std::string local = localName != nullptr ? localName : "";
    // A name with a leading '/' is a full path; with CurrentDir "/pub/" the name "a.txt" becomes
    // "/pub/a.txt".
    const std::string path = !remote.empty() && remote.front() == '/' ? remote : CurrentDir + remote;
    std::int16_t result = TransferFailed;
    // A resumed download has to go to the local file itself, since it continues the data already
    // there; so does one for which no local file exists.
    if (resume || LocalEntryKind(local) == 0) {
        // The client writes through the download target: a broken transfer never replaces a file.
        result = ProxyDownload(path, local, remoteSize, resume);
    } else {
        // Over an existing file: the new data goes to a private file first and replaces the old
        // one only when it is complete.
        const std::string fresh = NewListingFile();
        // Without a private file the result stays TransferFailed and the existing file is not
        // touched.
        if (!fresh.empty()) {
            FsDeleteFile(fresh.c_str(), false);
            result = ProxyDownload(path, fresh, remoteSize, false);
            // A complete download that cannot be copied over the old file is still a failure; the
            // private file is removed in either case.
            if (result == TransferOk && !CopyOverTarget(fresh, local))
                result = TransferFailed;
            FsDeleteFile(fresh.c_str(), false);
        }
    }
    success_ = result == TransferOk;
    return result;
}

std::int16_t THttpProxyFtp::PutFile(const char* localName, const char* remoteName, FtpTransferModeChar, bool resume,
                                    std::uint64_t)
{
    canResume_ = false;
    // Resuming is refused before any request is made.
    if (resume) {
        success_ = false;
        return TransferFailed;
    }
    const std::int16_t result = ProxyUpload(CurrentDir + (remoteName != nullptr ? remoteName : ""),
                                            localName != nullptr ? localName : "", 0);
    if (result == TransferOk)
        ForgetCachedListing(CurrentDir);
    success_ = result == TransferOk;
    return result;
}

std::int16_t THttpProxyFtp::PutDirTree(const char* localDir, const char* remoteName, FtpTransferModeChar mode,
                                       RequestAutoFlags& AutoFlags, std::int16_t options, bool)
{
    const std::string start = GetDirectory();
    const std::string name = remoteName != nullptr ? remoteName : "";
    bool exists = true;
    if (!name.empty()) {
        // A copy kept by the proxy could be older than the folder's present state, and what is
        // found here decides whether names are compared before sending.
        noCacheNext_ = true;
        SetDirectory(name);
        exists = success_;
        if (!exists) {
            // The proxy makes the folder with the first file put into it.
            CurrentDir = NextProxyDirectory(CurrentDir, name.front() == '/' ? name.substr(1) : name);
            success_ = true;
        }
    }
    std::string local = localDir != nullptr ? localDir : "";
    // UploadTree joins file names straight onto this path, so it must end in a backslash; the
    // check below takes it off again.
    if (local.empty() || local.back() != '\\')
        local += '\\';
    std::int16_t tree = TransferOk;
    if (LocalEntryKind(local.substr(0, local.size() - 1)) == 2)
        UploadTree(local, exists, mode, AutoFlags, options, tree);
    // Put back directly instead of through SetDirectory, which would send another listing request.
    CurrentDir = start;
    // The start folder now has new content: its cached listing is dropped, and the next download
    // also passes by the proxy's cache.
    ForgetCachedListing(start);
    noCacheNext_ = true;
    return aborted_ ? TransferAborted : tree;
}

// Sends the files of one local folder, then goes down into its subfolders. tree carries the
// outcome through all levels, and both loops stop as soon as it is no longer TransferOk; localDir
// is one shared string that is put back after each subfolder.
std::int16_t THttpProxyFtp::UploadTree(std::string& localDir, bool remoteExists, FtpTransferModeChar mode,
                                       RequestAutoFlags& AutoFlags, std::int16_t options, std::int16_t& tree)
{
    RemoteNameList names;
    // A folder that does not exist yet is not listed. An empty list then stands in, so no name
    // clashes and nothing is asked.
    if (!remoteExists || !ListRemoteNames(names))
        names = std::make_unique<std::vector<std::string>>();
    const std::size_t base = localDir.size();
    const LocalTreeEntries local = ListLocalTreeEntries(localDir);
    for (const std::string& entry : local.files) {
        if (tree != TransferOk)
            break;
        std::string target = UploadTreeName(entry, options);
        bool send = true;
        // Repeats until the name is free or the user confirms it unchanged. If "a.txt" exists and
        // the answer is "b.txt", the new name is looked up as well, while a yes that keeps "a.txt"
        // overwrites it.
        for (std::int16_t there; send && (there = LookupRemoteName(*names, target.c_str())) != 0;) {
            const std::string asked = target;
            if (!OnRequeststring) {
                send = false;
                break;
            }
            const bool yes = OnRequeststring(
                this, there == 1 ? RequestKind::TargetExists : RequestKind::ExistsOtherCase, target, 259, AutoFlags);
            // Cancel ends the tree; a No (Skip, Skip all) leaves this file out and goes on.
            if (AutoFlags == AutoCancel)
                tree = TransferAborted;
            if (!yes || AutoFlags == AutoCancel) {
                send = false;
                break;
            }
            if (target == asked)
                break;
        }
        if (!send)
            continue;
        const std::int16_t r = PutFile((localDir + entry).c_str(), target.c_str(), mode, false, 0);
        if (r == TransferAborted) {
            tree = TransferAborted;
        } else if (r != TransferOk && tree == TransferOk) {
            // ProxyUpload reports an abort as a plain failure, so it arrives here too. When the
            // user goes on, aborted_ must be cleared or the check below would end the tree.
            if (GoOnAfterFailedUpload(entry))
                aborted_ = false;
            else
                tree = TransferAborted;
        }
        if (aborted_)
            tree = TransferAborted;
    }
    for (const std::string& entry : local.folders) {
        if (tree != TransferOk)
            break;
        const std::string here = GetDirectory();
        const std::string target = UploadTreeName(entry, options);
        noCacheNext_ = true;
        SetDirectory(target);
        bool exists = success_;
        if (!exists) {
            // The folder cannot be opened although its exact name is in the listing, so it is left
            // out instead of being treated as new.
            if (LookupRemoteName(*names, target.c_str()) == 1)
                continue;
            // Only the path changes here; the folder comes into being with the first file sent
            // into it.
            CurrentDir = NextProxyDirectory(here, target);
            success_ = true;
        }
        localDir += entry + "\\";
        UploadTree(localDir, exists, mode, AutoFlags, options, tree);
        // Cuts the subfolder off again: "C:\src\" has 7 characters, grows to "C:\src\img\" for the
        // call and is cut back to 7.
        localDir.resize(base);
        CurrentDir = here;
        if (!success_)
            tree = TransferAborted;
        if (aborted_)
            tree = TransferAborted;
    }
    FreeNameList(names);
    return tree;
}

// ---- settings passed on to a running request ----

void THttpProxyFtp::InvalidateDir(const std::string& dir)
{
    TProtoFtp::InvalidateDir(dir);
    // Asks the proxy for a fresh page next time, as it may hold an old copy of the folder that the
    // local cache knows nothing about.
    noCacheNext_ = true;
}

std::int32_t THttpProxyFtp::GetSpeedLimit() { return speedLimit_; }

void THttpProxyFtp::SetSpeedLimit(std::int32_t value)
{
    // Kept for later transfers, which copy it when they start, and handed to a running request so
    // that it takes effect at once; SetPaused works the same way.
    speedLimit_ = value;
    if (current_ != nullptr)
        current_->SpeedLimit = value;
}

void THttpProxyFtp::SetPaused(bool value)
{
    paused_ = value;
    if (current_ != nullptr)
        current_->Paused = value;
}
