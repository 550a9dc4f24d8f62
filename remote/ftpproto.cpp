/*
 * Holds what the transports have in common: log and progress events, the recursive download with
 * its overwrite question and retries, the cache of directory listings, server-type templates, and
 * the shared sockets library. GetDirTree enters a remote folder, its worker walks files and then
 * subfolders, and each file passes through AskOverwriteTarget before GetFile is tried. File and
 * listing calls report through LastFileError, so it is tested right after the call. An abort is a
 * flag that waits and loops look at, and it can be set while they dispatch messages.
 * DownloadTarget receives the data in a new file beside the target, within the folder limits a
 * live LocalTreeRoot sets.
 */
#include "remote/ftpproto.h"

#include <QThread>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "foundation/datetime.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainprocs.h"
#include "foundation/masks.h"
#include "foundation/timefuncs.h"
#include "foundation/transferrate.h"
#include "foundation/treequeue.h"
#include "platform/host/calendar.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/host/safeopen.h"
#include "platform/win16/messages.h"
#include "platform/win16/module.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/timers.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "remote/httpproxyftp.h"
#include "remote/listparse.h"
#include "remote/lpttrans.h"
#include "remote/tovinftp.h"

// ---- constants ----

const char* const DefaultTextMasks = "*.txt *.htm *.html *.pas *.c *.cpp *.h *.bas *.tex";

namespace {

// A local name in the listing cache that begins with this character is outdated.
constexpr char kOutdated = '\r';
// SetServerType ignores template lines beyond this number.
constexpr std::size_t kMaxTemplateLines = 32;
constexpr std::size_t kMaxTextMasks = 511;

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Where one text begins the other, the shorter comes first: "ab" stands before "abc". The name
// list is sorted and searched with this same order, and a binary search needs both to agree.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// What stands at a local path: 0 nothing, 1 a file, 2 a folder (a link to a folder counts as the
// folder, as the user's own folders may be links). Asked of the host directly, so long names work
// in every mode of the file layer.
int LocalKind(const std::string& path)
{
    const auto host = kvhost::HostPathOf(path);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

std::string WithoutMark(const std::string& localName)
{
    return !localName.empty() && localName[0] == kOutdated ? localName.substr(1) : localName;
}

TransportFactory& Factory()
{
    // The object is built on first use, so it exists even if another unit's static initialisation
    // sets a factory.
    static TransportFactory factory;
    return factory;
}

}  // namespace

// ---- connect results ----

std::string ConnectResultText(int code)
{
    static const char* const texts[] = {
        "Connect failed!",
        "Host not found!",
        "IP Address not found!",
        "Create socket failed!",
        "Connect call failed!",
        "Connection aborted!",
        "No response (timeout)!",
        "Already connected!",
        "Could not load Winsock library, no Internet access installed!",
        "FTP busy, please wait",
    };
    // Codes start at 1, so code 2 gives the second text. A code outside 1 to 10, success included,
    // gives an empty string.
    return code >= 1 && code <= 10 ? texts[code - 1] : std::string();
}

// ---- construction ----

TProtoFtp::TProtoFtp(TComponent* owner) : TComponent(owner) {}

TProtoFtp::~TProtoFtp()
{
    // The strings would free themselves, but the cached listings are files on disk and have to be
    // deleted explicitly.
    SetServerType(nullptr, nullptr);
    ClearListingCache();
}

// ---- virtual operations with a body in the base ----

void TProtoFtp::SetKeepAliveString(const std::string&) {}
std::string TProtoFtp::GetKeepAliveString() { return {}; }
bool TProtoFtp::SetTransferMode(char) { return true; }
std::int32_t TProtoFtp::GetSpeedLimit() { return speedLimit_; }
void TProtoFtp::SetSpeedLimit(std::int32_t value) { speedLimit_ = value; }
void TProtoFtp::SetPaused(bool value) { paused_ = value; }

void TProtoFtp::InvalidateDir(const std::string& dir)
{
    // The listing is marked and its file stays on disk until PurgeStaleListings,
    // ForgetCachedListing or ClearListingCache removes it. A marked name is not marked again,
    // because WithoutMark takes off a single character.
    for (std::size_t i = 0; i < ListingDirs.size(); ++i)
        if (EqualNoCase(ListingDirs[i], dir) && !ListingFiles[i].empty() && ListingFiles[i][0] != kOutdated)
            ListingFiles[i].insert(ListingFiles[i].begin(), kOutdated);
}

// ---- events ----

void TProtoFtp::FireStatusMessage(const std::string& line, std::int16_t msgtype)
{
    if (!OnStatusMessage || line.empty())
        return;
    std::string text = line;
    // A reply line passed on as it came: its CR LF is not part of the log line.
    if (text.back() == '\n')
        text.resize(text.size() >= 2 ? text.size() - 2 : 0);
    // Connection 3 logs "220 Ready" as "3:220 Ready". Without a positive number the line goes out
    // unchanged.
    if (ConnectionNumber > 0)
        text = std::to_string(ConnectionNumber) + ":" + text;
    OnStatusMessage(this, text, this, msgtype);
}

void TProtoFtp::FireStatusText(const char* line, std::int16_t msgtype)
{
    if (line != nullptr)
        FireStatusMessage(line, msgtype);
}

void TProtoFtp::FireFileTransferMessage(const char* source, const char* target)
{
    if (OnFileTransferMessage)
        OnFileTransferMessage(this, source != nullptr ? source : "", target != nullptr ? target : "");
}

bool TProtoFtp::FireProgress(std::int16_t percent)
{
    // Without a handler there is nobody to stop the transfer, so it goes on. A handler stops it by
    // making the value it was handed negative.
    if (!OnProgressMessage)
        return true;
    std::int16_t progress = percent;
    OnProgressMessage(this, progress);
    return progress >= 0;
}

// ---- the transfer-speed line ----

std::string LocalStampNow()
{
    const DWORD now = UnixToDosTime(static_cast<std::int64_t>(std::time(nullptr)), true);
    // A time that cannot be expressed gives an empty stamp. ConnectTimeLine and StampedHead pass
    // that on as an empty text, and TransferSpeedLine then writes no line at all.
    if (now == 0)
        return {};
    DosDateTimeRec today{};
    UnpackDosDateTime(HIWORD(now), LOWORD(now), today);
    // The date as a date value: days since 30 December 1899 (the civil day 25569 before 1970).
    const double dateValue = static_cast<double>(kvhost::DaysFromCivil(today.Year, today.Month, today.Day) + 25569);
    char date[16] = {}, time[16] = {};
    FormatDateValue(dateValue, date);
    FormatDosTime(now, time, true);
    return std::string(date) + " " + time;
}

// Measure stores the speed in rate, and Throttle and Line work with that value. It has to run as
// the transfer moves on, or both use an old speed.
TransferPace::TransferPace()
{
    ThrottleInit(throttle);
    SpeedMeterInit(meter, 10);
}

void TransferPace::Throttle(std::int64_t limit, std::int64_t moved) { ThrottleTransfer(limit, moved, rate, throttle); }

void TransferPace::Measure(std::int64_t moved) { rate = SpeedMeterRate(meter, moved); }

std::string TransferPace::Line(WORD verbText, std::uint64_t position, bool paused, std::uint64_t size)
{
    return TransferProgressLine(verbText, position, paused, rate, size, estimate);
}

std::string TransferProgressLine(WORD verbText, std::uint64_t position, bool paused, LONG rate,
                                 std::uint64_t size, std::int64_t& previousEstimate)
{
    char number[32] = {};
    FormatThousands64(static_cast<std::int64_t>(position), number);
    std::string line = std::string(LangStr(verbText)) + ": " + number + " bytes";
    if (paused)
        line += std::string(" <") + LangStr(1470) + ">";
    // Without a measured speed both the speed and the remaining time are left out. The test also
    // keeps the division below from dividing by zero.
    if (rate > 0) {
        char speed[32] = {};
        FormatBytesPerSec(rate, speed);
        line += std::string(", ") + speed;
        // An unknown size of 0, or a position past the stated size, gives no remaining time, since
        // the unsigned difference would wrap. With 5000 bytes in all, 1000 done and 500 per
        // second, 8 seconds remain.
        if (size > position) {
            char remaining[32] = {};
            previousEstimate = FormatRemainingTime(static_cast<std::int64_t>((size - position) / static_cast<std::uint64_t>(rate)),
                                                   previousEstimate, remaining);
            if (remaining[0] != '\0')
                line += std::string(", ") + remaining;
        }
    }
    return line;
}

std::string ConnectTimeLine()
{
    const std::string stamp = LocalStampNow();
    return stamp.empty() ? std::string() : "Connect to: (" + stamp + ")";
}

std::string StampedHead(const char* verb)
{
    const std::string stamp = LocalStampNow();
    return stamp.empty() ? std::string() : std::string(verb) + " (" + stamp + "): ";
}

int LocalEntryKind(const std::string& windowsPath)
{
    const auto host = kvhost::HostPathOf(windowsPath);
    struct stat st {};
    // lstat looks at the link itself, so a link gives 3 whatever it points to. LocalKind follows
    // the link instead.
    if (!host || ::lstat(host->c_str(), &st) != 0)
        return 0;
    if (S_ISLNK(st.st_mode))
        return 3;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

// The folder must end in a backslash, as the pattern and the names are appended directly. The
// search is closed before the lists are returned, so a caller that goes into subfolders keeps no
// search open per level.
LocalTreeEntries ListLocalTreeEntries(const std::string& localDir)
{
    LocalTreeEntries entries;
    SearchRecord found;
    FsFindFirst((localDir + "*.*").c_str(), 0x37, found);
    while (LastFileError == 0) {
        const std::string entry = found.Name;
        // An empty name would be the folder itself, sent into itself without end.
        if (!entry.empty() && entry != "." && entry != "..") {
            // Links (kind 3) and names that vanished meanwhile (kind 0) go into neither list. A
            // link to a parent folder therefore cannot send an upload round in circles.
            const int kind = LocalEntryKind(localDir + entry);
            if (kind == 2)
                entries.folders.push_back(entry);
            else if (kind == 1)
                entries.files.push_back(entry);
        }
        FsFindNext(found);
    }
    FsFindClose(found);
    return entries;
}

std::string UploadTreeName(std::string name, std::int16_t options)
{
    if (options & 2)
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool GoOnAfterFailedUpload(const std::string& entry)
{
    ChoiceQuestion q;
    q.text = LangStr(1202);
    q.caption = entry;
    q.buttons = "&Yes;&No";
    // Answer 0 is the first button, Yes; anything else ends the upload.
    return TheEngineQuestions().AskChoice(q) == 0;
}

std::string TransferSpeedLine(const std::string& source, const std::string& target, std::uint64_t bytes,
                              std::int32_t elapsedMs)
{
    const std::string head = StampedHead("Copied");
    if (head.empty())
        return {};
    std::string line = head + source + " -> " + target;
    if (bytes != 0) {
        char count[40] = {};
        FormatThousands64(static_cast<std::int64_t>(bytes), count);
        line += std::string(" ") + count + " bytes";
    }
    // No rate is given for a transfer too short to be timed, which also avoids a division by zero.
    if (elapsedMs > 0) {
        // The rate is in bytes per millisecond. 500 bytes in 1000 ms are 0.5, shown as 500.0
        // bytes/s; 2048 bytes in 1000 ms are 2.048, shown as 2.0 kbytes/s.
        const double rate = static_cast<double>(bytes) / static_cast<double>(elapsedMs);
        char text[64] = {};
        if (rate < 1)
            std::snprintf(text, sizeof text, ", %.1f bytes/s", rate * 1000);
        else
            std::snprintf(text, sizeof text, ", %.1f kbytes/s", rate * 1000 / 1024);
        line += text;
    }
    return line;
}

void TProtoFtp::FormatTransferSpeed(const std::function<void(const std::string&, std::int16_t)>& report,
                                    const std::string& source, const std::string& target, std::uint64_t bytes,
                                    std::int32_t elapsedMs)
{
    if (!report)
        return;
    if (const std::string line = TransferSpeedLine(source, target, bytes, elapsedMs); !line.empty())
        report(line, LogSpeed);
}

// ---- the overwrite question ----

bool TProtoFtp::AskOverwriteTarget(std::string& localName, RequestAutoFlags& AutoFlags, std::uint64_t remoteSize)
{
    // True means the file may be fetched under localName, with AutoResume in the flags if it is to
    // be continued. False means skip it, or end everything if the flags are AutoCancel. The loop
    // runs again whenever the user gave another name.
    bool answer = false;
    for (;;) {
        RequestKind kind;
        const FsHandle existing = FsOpen(localName.c_str(), fmOpenRead);
        if (LastFileError != 0) {
            // There is no file to continue, so a resume flag left from before must not reach the
            // caller.
            AutoFlags &= static_cast<RequestAutoFlags>(~AutoResume);
            // Whether the file could be made is tried without writing at its name: a new
            // private file in its folder, dropped again.
            DownloadTarget probe;
            if (probe.Open(localName)) {
                probe.Fail(false);
                return true;
            }
            kind = RequestKind::CannotCreate;
        } else {
            // AutoResume on entry means an earlier transfer was broken off, which asks a different
            // question than a file that merely exists.
            kind = (AutoFlags & AutoResume) ? RequestKind::ResumeAborted : RequestKind::TargetExistsResume;
            const std::int64_t localSize = FsFileSize64(existing);
            FsClose(existing);
            // With an answer for all files, a local file of exactly the remote size counts as
            // complete and is skipped. This needs exact sizes from the server, since a rounded one
            // could match an unfinished file.
            if (sizesExact_ && (AutoFlags & AutoForAll) && localSize >= 0 &&
                static_cast<std::uint64_t>(localSize) == remoteSize)
                return false;
        }
        const bool resumeKind = kind == RequestKind::ResumeAborted || kind == RequestKind::TargetExistsResume;
        // The handler may change localName in place, so the name asked about is kept to notice a
        // new one.
        const std::string asked = localName;
        if (resumeKind && (AutoFlags & AutoForAll)) {
            AutoFlags |= AutoResume;
            answer = true;
        } else if (OnRequeststring) {
            answer = OnRequeststring(this, kind, localName, 259, AutoFlags);
        } else {
            answer = false;
        }
        // A new name may belong to an existing file too. After ResumeAborted the flags are set
        // back to AutoResume, so the next round asks the same kind of question.
        if (answer && resumeKind && localName != asked) {
            if (kind == RequestKind::ResumeAborted)
                AutoFlags = AutoResume;
            continue;  // the new name is checked again
        }
        if (answer && resumeKind)
            FsSetAttr(localName.c_str(), 0x20);
        // Refusing to name another file where none could be made ends the whole run:
        // GetFileWithRetries sees AutoCancel and sets stop.
        if (!answer && kind == RequestKind::CannotCreate)
            AutoFlags = AutoCancel;
        if (kind == RequestKind::CannotCreate && answer)
            continue;  // a new name for a file that could not be made: check it
        return answer;
    }
}

// ---- the recursive download ----

bool TProtoFtp::ReturnToDirectory(const std::string& dir)
{
    // An absolute path can be set directly. Anything else goes up by one level, which is right
    // only if the caller went down exactly one.
    if (IsAbsoluteRemotePath(dir)) {
        SetDirectory(dir);
        if (!Success())
            return false;
        if (!DirKnown)
            GetDirectory();
        return true;
    }
    return ChangeDirUp();
}

std::int16_t TProtoFtp::GetDirTree(const char* remoteDir, const char* localDir, FtpTransferModeChar mode,
                                   RequestAutoFlags& AutoFlags, std::int16_t& options)
{
    if (!CheckConnected())
        return TransferFailed;
    // The starting folder must be read before the change, as the way back at the end depends on
    // it.
    const std::string start = GetDirectory();
    SetDirectory(remoteDir != nullptr ? remoteDir : "");
    if (!Success())
        return TransferOk;  // a folder that cannot be entered is skipped
    std::string localPath = localDir != nullptr ? localDir : "";
    bool failed = false, stop = false;
    // The path limit is checked after the remote folder was entered, so this branch sets failed
    // instead of returning. ReturnToDirectory below must still run.
    if (localPath.size() > 259) {
        FireStatusMessage("Path too long: " + localPath, LogWarning);
        failed = true;
    } else {
        // An existing folder is used as it is. TreeDirAdded is told about a folder only when it
        // was made here.
        if (LocalKind(localPath) != 2) {
            const std::size_t slash = localPath.find_last_of('\\');
            if (MakeUnpackFolder(localPath, slash == std::string::npos ? 0 : slash + 1, 0) != UnpackOk)
                failed = true;
            else
                TreeDirAdded(localPath.c_str());
        }
        if (!failed) {
            // The worker appends names to the path and takes its length as the base to return to,
            // so the path must end in a backslash.
            if (localPath.empty() || localPath.back() != '\\')
                localPath += '\\';
            failed = GetDirTreeWorker(localPath, mode, AutoFlags, options, stop) != TransferOk;
        }
    }
    if (!ReturnToDirectory(start))
        failed = true;
    // A stop counts as failure even if no file failed, so the caller does not take a tree that was
    // broken off for a complete one.
    return failed || stop ? TransferFailed : TransferOk;
}

std::int16_t TProtoFtp::GetDirTreeWorker(std::string& localPath, FtpTransferModeChar mode,
                                         RequestAutoFlags& AutoFlags, std::int16_t& options, bool& stop)
{
    std::int16_t result = TransferOk;
    // All levels share localPath. Each appends to it and cuts it back to base, so the path is
    // again the caller's when the worker returns.
    const std::size_t base = localPath.size();
    RemoteSearchRec rec;
    // First the files of this folder.
    FindFirst(0, rec);
    while (LastFileError == RemoteFindOk && !aborted_ && !stop) {
        if (!(rec.attr & 0x10) && rec.name[0] != '\0') {
            // A missing time becomes 0. Together with a date of 0 it tells GetFileWithRetries to
            // leave the local file's time alone.
            if (rec.time == RemoteNoTime)
                rec.time = 0;
            const std::string target = JoinRemoteName(localPath, rec.name);
            if (target.empty()) {
                FireStatusMessage(std::string("Skipped: ") + rec.name, LogWarning);
                result = TransferFailed;
            } else {
                // The overwrite question may change the name, so the call gets a copy and the
                // joined target stays as it was.
                std::string path = target;
                const std::int16_t r = GetFileWithRetries(rec, path, mode, AutoFlags, options, stop);
                // One failed file does not end the loop; the result is remembered and the next
                // file is tried. Only stop or an abort ends it early.
                if (r != TransferOk)
                    result = r == TransferAborted ? TransferFailed : r;
            }
            localPath.resize(base);
        }
        FindNext(rec);
    }
    if (aborted_ || stop) {
        FindClose(rec);
        return TransferFailed;
    }
    // Then its folders. The listing is read once more (from the cache where the transport keeps
    // it); a name that would climb out or name a drive is never entered.
    FindClose(rec);
    FindFirst(0, rec);
    while (LastFileError == RemoteFindOk && !aborted_ && !stop) {
        const std::string name = rec.name;
        if ((rec.attr & 0x10) && !(rec.attr & 0x40) && name != ".." && name != "." && !name.empty() &&
            name[0] != '\\' && name[0] != '/' && !(name.size() > 1 && name[1] == ':')) {
            const std::string sub = JoinRemoteName(localPath, name);
            if (sub.empty()) {
                FireStatusMessage("Skipped: " + name, LogWarning);
                result = TransferFailed;
            } else {
                // The current folder is read before going down, to have an absolute path for the
                // way back. If the server gives none, ".." is passed below and leads to
                // ChangeDirUp.
                const std::string back = GetDirectory();
                SetDirectory(name);
                // A folder that cannot be entered is passed over without making the result a
                // failure, the same as in GetDirTree.
                if (Success()) {
                    localPath = sub;
                    bool made = LocalKind(localPath) == 2;
                    if (!made && MakeUnpackFolder(localPath, base, 0) == UnpackOk) {
                        made = true;
                        TreeDirAdded(localPath.c_str());
                    }
                    // There must be room for the backslash appended next, within the limit of 259
                    // characters.
                    if (made && localPath.size() < 259) {
                        localPath += '\\';
                        if (GetDirTreeWorker(localPath, mode, AutoFlags, options, stop) != TransferOk)
                            result = TransferFailed;
                    } else {
                        result = TransferFailed;
                    }
                    localPath.resize(base);
                    // If the way back fails, the remaining names would be looked up in the wrong
                    // remote folder. The whole run is stopped, not just this level.
                    if (!ReturnToDirectory(IsAbsoluteRemotePath(back) ? back : std::string(".."))) {
                        stop = true;
                        result = TransferFailed;
                    }
                }
            }
        }
        FindNext(rec);
    }
    FindClose(rec);
    return aborted_ ? TransferFailed : result;
}

std::int16_t TProtoFtp::GetFileWithRetries(const RemoteSearchRec& rec, std::string& localPath,
                                           FtpTransferModeChar mode, RequestAutoFlags& AutoFlags,
                                           std::int16_t options, bool& stop)
{
    // The question may change the flags for this file, so the state before it is kept to be
    // restored for the next one.
    const RequestAutoFlags saved = AutoFlags;
    if (!AskOverwriteTarget(localPath, AutoFlags, rec.Size64())) {
        // A false answer alone means this file is skipped, which is no failure. Only AutoCancel
        // ends the tree.
        if (AutoFlags == AutoCancel)
            stop = true;
        return TransferOk;
    }
    // The answer "resume" holds for this file; the flags go back to what they were for the next
    // one (keeping "all").
    const bool resumeAsked = (AutoFlags & AutoResume) != 0;
    if (resumeAsked)
        AutoFlags = static_cast<RequestAutoFlags>(saved | (AutoFlags & AutoForAll));
    // Three attempts if nothing arrives: the count goes 2, 1, 0 and the loop ends. Once the flag
    // for received bytes is set, the count is lifted back to 5 before each decrement, so attempts
    // that make headway do not run out.
    int tries = 3;
    bool goOn = canResume_;
    bool resume = resumeAsked;
    std::int16_t result;
    for (;;) {
        result = GetFile(rec.name, localPath.c_str(), rec.Size64(), mode, resume);
        if (atLeastOneByteTransferred_)
            tries = std::max(tries, 5);
        if (result == TransferFailed) {
            // Once resuming was possible it stays so for this file, unless the user aborts.
            // Further attempts continue the partial file instead of starting again.
            goOn = (goOn || canResume_) && !aborted_;
            resume = true;
            --tries;
            if (tries > 0 && goOn)
                WaitDispatching(3000);
        }
        // A lost connection is restored even after a successful file, because the next one needs
        // it. Up to 10 attempts are made with 5 seconds after each failed one, and an abort ends
        // them early.
        if (!connected_ && result != TransferAborted) {
            for (int i = 0; i < 10 && !connected_ && !aborted_; ++i) {
                if (Connect(false) == ConnectOk)
                    break;
                WaitDispatching(5000);
            }
            if (!connected_) {
                result = TransferFailed;
                break;
            }
        }
        // A repeat needs all three: a failure, attempts left, and a server that can resume.
        // Success or an abort leaves at once.
        if (!(result == TransferFailed && tries > 0 && goOn))
            break;
    }
    if (result == TransferOk) {
        // A date and time of all zeros or all ones means unknown, and the file keeps the time it
        // was written. Otherwise the date goes into the upper word and the time into the lower.
        if ((options & 2) && !((rec.date == 0 && rec.time == 0) || (rec.date == 0xFFFF && rec.time == 0xFFFF)))
            SetExtractedFileTime(localPath.c_str(), (DWORD{rec.date} << 16) | rec.time);
        return TransferOk;
    }
    if (rec.attr & 0x40)
        return TransferOk;  // a link the server could not give is not a failure
    // These conditions would hit the following files as well, so the walk ends. Other failures
    // concern this file alone.
    if (result == TransferAborted || !connected_ || aborted_)
        stop = true;
    return result;
}

void TProtoFtp::WaitDispatching(int milliseconds)
{
    WaitPumping(milliseconds, [this] { return aborted_; });
}

bool TProtoFtp::WaitPumping(int milliseconds, const std::function<bool()>& stop)
{
    // The signed difference survives the wrap of the tick counter. With end at 0x00000010 and now
    // at 0xFFFFFFF0 it is 32, so 32 ms are left.
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (static_cast<std::int32_t>(end - GetTickCount()) > 0) {
        if (stop())
            return false;
        kvwin::ProcessMessages();
        // The thread sleeps only when no message was waiting, so a full queue is worked off
        // without delay. Dispatching can run the user's abort, which is why stop is asked on each
        // round.
        if (!PumpOneMessage())
            QThread::msleep(10);
    }
    return !stop();
}

// ---- the name list ----

bool TProtoFtp::ListRemoteNames(RemoteNameList& list)
{
    list = std::make_unique<std::vector<std::string>>();
    RemoteSearchRec rec;
    FindFirst(GetActiveWindow(), rec);
    while (LastFileError == RemoteFindOk && !aborted_) {
        const std::string name = rec.name;
        if (!name.empty() && name != "." && name != "..")
            list->push_back(name);
        FindNext(rec);
    }
    FindClose(rec);
    // A partial list is dropped after an abort, so a name that was not read yet cannot pass for
    // one the server does not have.
    if (aborted_) {
        list.reset();
        return false;
    }
    // FindRemoteName searches by halves and depends on this order. The sort is stable, so names
    // that differ only in case stay in the server's order.
    std::stable_sort(list->begin(), list->end(),
                     [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    return true;
}

// Gives 1 for an exact match, 2 for one that differs in case, and 0 for none, leaving index
// unchanged. With "readme" and "README" in the list, "README" gives 1 and index 1, while "Readme"
// gives 2 and index 0.
std::int16_t TProtoFtp::FindRemoteName(const std::vector<std::string>& list, const char* name, int& index)
{
    const std::string_view wanted = name != nullptr ? name : "";
    auto it = std::lower_bound(list.begin(), list.end(), wanted,
                               [](const std::string& a, std::string_view b) { return CompareNoCase(a, b) < 0; });
    if (it == list.end() || CompareNoCase(*it, wanted) != 0)
        return 0;
    // Names equal without case stand next to each other, so the whole group is searched for the
    // exact spelling before the first one is taken.
    for (auto at = it; at != list.end() && CompareNoCase(*at, wanted) == 0; ++at)
        if (*at == wanted) {
            index = static_cast<int>(at - list.begin());
            return 1;
        }
    index = static_cast<int>(it - list.begin());
    return 2;
}

std::int16_t TProtoFtp::LookupRemoteName(const std::vector<std::string>& list, const char* name)
{
    int index = 0;
    return FindRemoteName(list, name, index);
}

void TProtoFtp::FreeNameList(RemoteNameList& list) { list.reset(); }

// ---- the listing cache ----

bool TProtoFtp::FindCachedListing(const std::string& dir, std::string& localFile)
{
    if (dir.empty() || dir == ".")
        return false;
    for (std::size_t i = 0; i < ListingDirs.size(); ++i) {
        // The lookup heeds case, because a server may hold "Pub" and "pub" as two folders. Marking
        // and forgetting ignore it, which costs at most a listing read again.
        if (ListingDirs[i] != dir)
            continue;
        localFile = ListingFiles[i];
        // An outdated listing counts as not found, but localFile then still holds the marked name.
        // The caller may use it only after a true result.
        if (localFile.empty() || localFile[0] == kOutdated)
            return false;
        // The file was removed from outside, so just the entry is dropped and there is nothing to
        // delete.
        if (LocalKind(localFile) == 0) {
            ListingDirs.erase(ListingDirs.begin() + static_cast<std::ptrdiff_t>(i));
            ListingFiles.erase(ListingFiles.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
        return true;
    }
    return false;
}

void TProtoFtp::AddCachedListing(const std::string& dir, const std::string& localFile)
{
    // An earlier listing of the folder goes first, together with its file, so localFile must not
    // be that same file. From here on the cache owns the new file and deletes it.
    ForgetCachedListing(dir);
    ListingDirs.push_back(dir);
    ListingFiles.push_back(localFile);
}

void TProtoFtp::DeleteCachedListing(std::size_t index)
{
    // The two lists run in parallel: an index names the folder in one and its file in the other.
    // They must be erased together.
    if (index >= ListingDirs.size())
        return;
    const std::string file = WithoutMark(ListingFiles[index]);
    if (!file.empty())
        FsDeleteFile(file.c_str(), false);
    ListingDirs.erase(ListingDirs.begin() + static_cast<std::ptrdiff_t>(index));
    ListingFiles.erase(ListingFiles.begin() + static_cast<std::ptrdiff_t>(index));
}

void TProtoFtp::ForgetCachedListing(const std::string& dir)
{
    for (std::size_t i = 0; i < ListingDirs.size(); ++i)
        if (EqualNoCase(ListingDirs[i], dir)) {
            DeleteCachedListing(i);
            // Returning at once avoids going on with an index that no longer fits the shortened
            // lists.
            return;
        }
}

void TProtoFtp::PurgeStaleListings()
{
    // Going backwards, a deletion moves only entries that were already looked at.
    for (std::size_t i = ListingDirs.size(); i-- > 0;)
        if (!ListingFiles[i].empty() && ListingFiles[i][0] == kOutdated)
            DeleteCachedListing(i);
}

void TProtoFtp::ClearListingCache()
{
    for (const std::string& name : ListingFiles) {
        const std::string file = WithoutMark(name);
        if (!file.empty())
            FsDeleteFile(file.c_str(), false);
    }
    ListingDirs.clear();
    ListingFiles.clear();
}

std::string TProtoFtp::NewListingFile()
{
    const std::string host = kvhost::TempDirectoryHost();
    if (host.empty())
        return {};
    // A name that is already taken leads to another random one, up to eight times. Other failures
    // give an empty string at once. The new file belongs to the caller until AddCachedListing
    // takes it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = kvhost::RandomName("kvl", ".tmp");
        if (name.empty())
            return {};
        kvhost::FolderHandle dir;
        if (kvhost::OpenFolderBelow(host, {}, false, dir) != 0)
            return {};
        kvhost::NewFileInFolder file;
        if (file.Create(std::move(dir), name) != 0)
            return {};
        if (file.CommitIfAbsent() != 0)
            continue;
        // A listing may name what the user keeps on a server: readable by the user alone.
        ::chmod((host + "/" + name).c_str(), 0600);
        // The rest of the unit uses Windows paths, so the file is looked up once more under its
        // translated name before that name is handed out.
        const auto windows = kvhost::WindowsPathOf(host + "/" + name);
        if (windows && LocalKind(*windows) == 1)
            return *windows;
    }
    return {};
}

// ---- server-type templates ----

void TProtoFtp::SetServerType(const char* name, const char* line)
{
    // The name and the lines are handled separately: a new name does not clear the old lines. To
    // load a type, call once with a null line to empty the list, then once per line.
    if (name == nullptr)
        ServerTypeName.reset();
    else if (!ServerTypeName || *ServerTypeName != name)
        ServerTypeName = name;
    if (line == nullptr) {
        TemplateLines.clear();
        TemplateHasBackslash.clear();
        anyTemplateHasBackslash_ = false;
        return;
    }
    if (TemplateLines.size() >= kMaxTemplateLines || *line == '\0')
        return;
    TemplateLines.emplace_back(line);
    // The flag is kept per line, at the same index as the line itself, with one summary flag over
    // all of them.
    const bool backslash = TemplateLines.back().find('\\') != std::string::npos;
    TemplateHasBackslash.push_back(backslash);
    anyTemplateHasBackslash_ = anyTemplateHasBackslash_ || backslash;
}

const char* TProtoFtp::GetServerTypeName() const { return ServerTypeName ? ServerTypeName->c_str() : ""; }

const char* TProtoFtp::GetServerTemplateLine(int i) const
{
    // An index out of range gives an empty text. The pointer belongs to the stored string and
    // holds until the next change of the lines.
    return i >= 0 && static_cast<std::size_t>(i) < TemplateLines.size() ? TemplateLines[static_cast<std::size_t>(i)].c_str()
                                                                          : "";
}

std::string TProtoFtp::TemplateKeyName(int n) { return "Template" + std::to_string(n); }

// ---- transfer mode and paths ----

char TProtoFtp::ChooseTransferMode(char mode, const char* fileName) const
{
    // A mode the user fixed is taken as it is. Any other value leaves the choice to the text
    // masks, which see the bare name without its folder.
    if (mode == 'I' || mode == 'A')
        return mode;
    std::string name = fileName != nullptr ? fileName : "";
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // A version suffix (VMS: "README.TXT;3") is not part of the extension.
    const std::size_t dot = name.rfind('.');
    const std::size_t semicolon = name.rfind(';');
    // The suffix counts only after the last dot and with a digit behind the semicolon.
    // "README.TXT;3" becomes "README.TXT", while "a;b.txt" and "note;old" stay whole.
    if (semicolon != std::string::npos && (dot == std::string::npos || semicolon > dot) &&
        semicolon + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[semicolon + 1])))
        name.resize(semicolon);
    return MatchMaskList(textMasks_.c_str(), name.c_str()) ? 'A' : 'I';
}

bool TProtoFtp::IsAbsoluteRemotePath(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

bool TProtoFtp::PumpOneMessage()
{
    MSG msg{};
    // PeekMessage does not wait, so false means the queue was empty and the caller can decide to
    // sleep.
    if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
        return false;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return true;
}

// ---- the transport factory ----

void SetTransportFactory(TransportFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TProtoFtp> CreateTransport(TransportKind kind)
{
    // An installed factory is asked first. If it returns null for a kind, the built-in transport
    // is made instead.
    if (Factory())
        if (std::unique_ptr<TProtoFtp> made = Factory()(kind))
            return made;
    switch (kind) {
    case TransportKind::Ftp: return std::make_unique<TTovinFtp>(nullptr);
    case TransportKind::HttpProxy: return std::make_unique<THttpProxyFtp>(nullptr);
    case TransportKind::Cable: return std::make_unique<TLptTrans>(nullptr);
    }
    return nullptr;
}

// ---- the sockets library ----

std::int16_t TimedOut = 0;

namespace {

// Two separate counts: refCount for the loaded library and startCount for WSAStartup. The order is
// bind, start, stop, release, because starting and cleaning up call into the loaded library.
struct WinSockState {
    int refCount = 0;
    HINSTANCE module = 0;
    WinSockEntries entries{};
    int startCount = 0;
    UINT_PTR timer = 0;
};

WinSockState& Sock()
{
    static WinSockState state;
    return state;
}

bool TakeEntries(HINSTANCE module, WinSockEntries& entries)
{
    // The structure is filled as an array of pointers, so its members must stand in the order of
    // the names. The assertion checks the total size but cannot notice two members exchanged.
    static_assert(sizeof(WinSockEntries) == std::size(winsock::kEntryNames) * sizeof(FARPROC));
    auto* table = reinterpret_cast<FARPROC*>(&entries);
    for (std::size_t i = 0; i < std::size(winsock::kEntryNames); ++i) {
        table[i] = GetProcAddress(module, winsock::kEntryNames[i]);
        if (table[i] == nullptr)
            return false;
    }
    return true;
}

void TimeoutTimerProc(HWND, UINT, UINT_PTR, DWORD) { FtpTimeoutProc(); }

}  // namespace

const WinSockEntries* WinSock() { return Sock().module != 0 ? &Sock().entries : nullptr; }

bool BindWinSock(const char* libraryName)
{
    WinSockState& s = Sock();
    // While the library is loaded, another call only adds a reference and the name it gives is
    // ignored.
    if (s.refCount >= 1) {
        ++s.refCount;
        return true;
    }
    const UINT previous = SetErrorMode(0x8001);
    HINSTANCE module = 0;
    if (libraryName != nullptr && *libraryName != '\0')
        module = LoadLibrary(libraryName);
    // LoadLibrary returns an error code below 32 instead of a handle. The 0 from a missing name
    // falls under the same test, so the standard library is tried in both cases.
    if (module < 32)
        module = LoadLibrary("winsock.dll");
    SetErrorMode(previous);
    if (module < 32)
        return false;
    // The library is used with all its entry points or not at all.
    WinSockEntries entries{};
    // The table is filled in a local copy, so a library that lacks an entry leaves the shared
    // state untouched and is unloaded again.
    if (!TakeEntries(module, entries)) {
        FreeLibrary(module);
        return false;
    }
    s.module = module;
    s.entries = entries;
    s.refCount = 1;
    return true;
}

void ReleaseWinSock()
{
    WinSockState& s = Sock();
    if (s.refCount <= 0)
        return;
    // Only the last release unloads the library. The entries are cleared with it, and WinSock()
    // returns null from then on.
    if (--s.refCount == 0 && s.module != 0) {
        FreeLibrary(s.module);
        s.module = 0;
        s.entries = {};
    }
}

bool StartWinSock()
{
    WinSockState& s = Sock();
    if (s.startCount > 0) {
        ++s.startCount;
        return true;
    }
    if (s.module == 0)
        return false;
    winsock::WSADATA data{};
    // The version word asks for Winsock 1.1. The count goes up only after success, so a failed
    // start needs no matching stop.
    if (s.entries.WSAStartup(0x0101, &data) != 0)
        return false;
    ++s.startCount;
    return true;
}

void StopWinSock()
{
    WinSockState& s = Sock();
    // WSACleanup belongs to the last stop alone; earlier ones just lower the count. Stopping with
    // nothing started does nothing.
    if (s.startCount == 1 && s.module != 0)
        s.entries.WSACleanup();
    if (s.startCount > 0)
        --s.startCount;
}

void StartFtpTimeout(WORD milliseconds)
{
    // A timer without a window gets an identifier chosen by the system, so the returned value has
    // to be kept for KillTimer.
    Sock().timer = SetTimer(0, 1, milliseconds, &TimeoutTimerProc);
}

void StopFtpTimeout()
{
    WinSockState& s = Sock();
    if (s.timer != 0)
        KillTimer(0, s.timer);
    s.timer = 0;
}

void FtpTimeoutProc()
{
    const WinSockEntries* ws = WinSock();
    // Cancelling makes the waiting socket call return, and TimedOut then tells its caller that
    // time ran out and not that the peer closed. Windows timers repeat, so the last step stops
    // this one after a single run.
    if (ws != nullptr && ws->WSAIsBlocking())
        ws->WSACancelBlockingCall();
    TimedOut = 1;
    StopFtpTimeout();
}

int WinSockRefCount() { return Sock().refCount; }
int WinSockStartCount() { return Sock().startCount; }

void InitFtpProtoUnit()
{
    // This zeroes startCount without calling WSACleanup, so ResetFtpProtoUnit has to run its stops
    // before it.
    StopFtpTimeout();
    Sock().startCount = 0;
    TimedOut = 0;
}

namespace {
void ResetFtpProtoUnit()
{
    Factory() = nullptr;
    WinSockState& s = Sock();
    // Stops come before releases: StopWinSock calls WSACleanup only while the library is still
    // loaded.
    while (s.startCount > 0)
        StopWinSock();
    while (s.refCount > 0)
        ReleaseWinSock();
    InitFtpProtoUnit();
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetFtpProtoUnit);
}  // namespace

// ---- the download target ----

bool IsSafeRemoteComponent(std::string_view name)
{
    // Accepts a name that is exactly one path component. Separators, a colon, control characters
    // and the two dot names are refused, while bytes above 0x7F pass, so names outside ASCII are
    // kept.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\' || c == '/' || c == ':')
            return false;
    }
    return true;
}

std::string JoinRemoteName(const std::string& folder, std::string_view name)
{
    if (!IsSafeRemoteComponent(name))
        return {};
    std::string path = folder;
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    // Marks where the name begins, so the steps below alter and check the name but leave the
    // folder alone. "C:\dl" and "a.txt" give "C:\dl\a.txt" with start 6. An empty result means the
    // name was refused.
    const std::size_t start = path.size();
    path += name;
    // The characters a Windows name cannot hold become '_', as they always did.
    SanitizeFileName(path.data() + start);
    // A longer path is never cut: cutting it would name another file.
    if (path.size() > 259 || IsUnsafeUnpackTarget(path, start))
        return {};
    return path;
}

namespace {
std::size_t NameStart(const std::string& target)
{
    const std::size_t slash = target.find_last_of('\\');
    return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

namespace {

// The root of the live LocalTreeRoot ("" for none).
std::string g_localTreeRoot;

}  // namespace

// Sets the root for as long as the object lives and remembers the one before it. Nested objects
// must end in reverse order, or an outer root comes back too early.
LocalTreeRoot::LocalTreeRoot(std::string root) : previous_(std::move(g_localTreeRoot))
{
    // Trailing backslashes go, but "C:\" with its three characters keeps its own, as "C:" would
    // mean something else.
    while (root.size() > 3 && root.back() == '\\')
        root.pop_back();
    g_localTreeRoot = std::move(root);
}

LocalTreeRoot::~LocalTreeRoot() { g_localTreeRoot = std::move(previous_); }

// Gives the length of the leading part of the path that is taken as existing. Below the root
// "C:\dl", "C:\dl\sub\a.txt" gives 6, so "sub" is still to be walked; without a root above it,
// everything up to the name counts.
std::size_t TrustedLocalLength(const std::string& local)
{
    const std::string& root = g_localTreeRoot;
    if (!root.empty() && local.size() > root.size() && strncasecmp(local.c_str(), root.c_str(), root.size()) == 0) {
        if (root.back() == '\\')
            return root.size();
        // The character after the root must be a backslash. "C:\dlx\a.txt" begins with "C:\dl" but
        // does not lie below it, and gets the 7 of its own folder.
        if (local[root.size()] == '\\')
            return root.size() + 1;
    }
    return NameStart(local);
}

FsHandle OpenLocalFileHeld(const std::string& local, FsOpenMode mode)
{
    if (g_localTreeRoot.empty() || !LongNameMode)
        return FsOpen(local.c_str(), mode);
    kvhost::FileIdentity identity;
    UnpackResult result = UnpackOk;
    const FsHandle h = OpenUnpackedFile(local, TrustedLocalLength(local), identity, result);
    // Callers look at LastFileError, so an open that was refused without setting it gets an error
    // here and is not taken for a success.
    if (h == FsNoHandle && LastFileError == 0)
        LastFileError = 5;
    return h;
}

// Prepares a new file in the target's folder. What already stands under the target's name is not
// opened or changed by this.
bool DownloadTarget::Open(const std::string& target)
{
    // The folder must be there: a download makes no folders on the way.
    const std::size_t start = NameStart(target);
    // The name itself is one component without control characters (a name a peer sent).
    if (!IsSafeRemoteComponent(std::string_view(target).substr(start))) {
        LastFileError = 123;  // ERROR_INVALID_NAME
        return false;
    }
    std::string folder = target.substr(0, start);
    // "C:\dl\" loses its last backslash for the folder test, while the root "C:\" keeps it.
    if (folder.size() > 1 && folder[folder.size() - 2] != ':')
        folder.pop_back();
    // Below a held tree's root the missing folders are made, each through the one above it.
    const std::size_t trusted = TrustedLocalLength(target);
    // The two lengths are equal when no root lies further up, or when the file stands directly in
    // the root. In both cases the folder must already be there.
    if (trusted == start && start > 0 && LocalKind(folder) != 2) {
        LastFileError = 3;
        return false;
    }
    return out_.Create(target, trusted) == UnpackOk;
}

// Continues a download by copying the old file's bytes into a new one. The result is the position
// to resume from, or -1 if that is not possible; the old file is only read.
std::int64_t DownloadTarget::OpenForResume(const std::string& target)
{
    kvhost::FileIdentity identity;
    UnpackResult result = UnpackOk;
    const FsHandle old = OpenUnpackedFile(target, TrustedLocalLength(target), identity, result);
    if (old == FsNoHandle)
        return -1;
    if (!Open(target)) {
        FsClose(old);
        return -1;
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        const DWORD got = FsReadLong(old, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A read error ends the copy the same way as the end of the file. The position returned
        // covers what was copied, so the transfer fetches the rest from there.
        if (got == 0 || got == static_cast<DWORD>(-1))
            break;
        const bool zeros = std::all_of(buffer.begin(), buffer.begin() + got, [](char c) { return c == 0; });
        if (!(zeros ? out_.WriteZeros(got) : out_.Write(buffer.data(), got))) {
            ok = false;
            break;
        }
    }
    FsClose(old);
    if (!ok) {
        // A copy that could not be written is thrown away and the old partial file stays as it
        // was.
        out_.Discard();
        return -1;
    }
    return static_cast<std::int64_t>(out_.Written());
}

void DownloadTarget::Fail(bool keepPartial)
{
    // An empty file is not worth continuing, so it is dropped even when the caller wants to keep
    // the partial one.
    if (keepPartial && out_.Written() > 0)
        out_.KeepPartial();
    else
        out_.Discard();
}

void FillSearchRec(RemoteSearchRec& rec, const ListingEntry& entry)
{
    // The record has a fixed name field, so a longer name is cut to leave room for the closing
    // zero.
    const std::size_t n = std::min(entry.name.size(), sizeof rec.name - 1);
    std::memcpy(rec.name, entry.name.data(), n);
    rec.name[n] = '\0';
    // A negative size stands for unknown and becomes 0. The size is then split in two: 5368709120
    // bytes give sizeHigh 1 and size 1073741824, which Size64() joins again.
    const std::uint64_t size = entry.size < 0 ? 0 : static_cast<std::uint64_t>(entry.size);
    rec.size = static_cast<DWORD>(size & 0xFFFFFFFFu);
    rec.sizeHigh = static_cast<DWORD>(size >> 32);
    // The packed stamp holds the date in its upper 16 bits and the time in its lower 16, the
    // layout GetFileWithRetries puts together again.
    rec.date = static_cast<WORD>(entry.dateTime >> 16);
    rec.time = static_cast<WORD>(entry.dateTime & 0xFFFFu);
    rec.attr = entry.attr;
    rec.mode = entry.mode;
}
