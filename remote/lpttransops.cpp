// The cable transport as a connection slot's client: the operations of the transport base spoken
// as command lines to the copy that serves the other end of the cable.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/guardedtarget.h"
#include "foundation/msgstrings.h"
#include "foundation/enginequestions.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "platform/win16/ticks.h"
#include "remote/lptport.h"
#include "remote/lpttrans.h"

namespace {

// Status kind for the lines that trace the conversation on the cable, as against the connect
// messages and the warnings.
constexpr std::int16_t kLogProtocol = 3;
// The protocol's numbers are 32-bit signed: a file of 2 GiB or more cannot travel.
constexpr std::int64_t kCableFileLimit = 0x7FFFFFFF;
// A partial file shorter than this is fetched again from the start. At exactly 8192 bytes the
// proposed offset is 4096.
constexpr std::int64_t kResumeMinimum = 8192;

bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// The number after a line's last blank; -1 when it is not one.
std::int64_t LastNumber(const std::string& line)
{
    const std::size_t blank = line.find_last_of(' ');
    const std::string digits = blank == std::string::npos ? line : line.substr(blank + 1);
    // strtoll would read an empty string as 0 with its end pointer on the terminator, so "SIZE "
    // would pass as a size of zero without this test.
    if (digits.empty())
        return -1;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, 10);
    // The whole word must be a number: "SIZE 1234" gives 1234, "SIZE 12x" gives -1. A minus sign
    // is accepted and an overflow saturates, so callers check the range themselves.
    return end != nullptr && *end == '\0' ? value : -1;
}

// Where a local path's last name begins.
std::size_t NameStartOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The resume offset a side holding size bytes of a file proposes.
std::int64_t ResumeOffsetFor(std::int64_t size)
{
    // Steps back 4096 bytes and rounds down to a whole KiB, so the tail of the partial file
    // travels again: 10000 gives 5904, then 5120. Sizes below 4096 go negative and end as 0.
    const std::int64_t offset = (size - 4096) / 1024 * 1024;
    return offset < 0 ? 0 : offset;
}

// A drive entry of the drive list: a letter and ":".
bool IsDriveEntry(const std::string& name)
{
    return name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

// ---- folders ----

std::string TLptTrans::GetDirectory() { return CurrentDir; }

// Switches CurrentDir first and then proves the folder by listing it, because FindFirst lists
// whatever CurrentDir names. A refused folder puts the former one back; the outcome is left in
// success_. While not connected the name is taken unproved.
void TLptTrans::SetDirectory(const std::string& dir)
{
    const std::string remembered = CurrentDir;
    std::string name = dir;
    // A drive gets a leading slash, "C:" becoming "/C:", so that it is resolved as an absolute
    // path and not below the current folder.
    if (name.size() >= 2 && name[1] == ':')
        name = "/" + name;
    CurrentDir = ResolveCablePath(name);
    if (!CurrentDir.empty() && CurrentDir.back() != '/' && CurrentDir.back() != '\\')
        CurrentDir += '/';
    bool ok = true;
    if (connected_) {
        RemoteSearchRec rec;
        FindFirst(0, rec);
        ok = LastFileError == 0;
        if (!ok)
            CurrentDir = remembered;
        FindClose(rec);
    }
    // FindFirst and FindClose both write success_, and FindClose sets it to true, so the verdict
    // is kept in ok and stored last.
    success_ = ok;
}

// Works on the path text alone: no command is sent and the parent is not listed, unlike
// SetDirectory. A path of one character or none stays as it is.
bool TLptTrans::ChangeDirUp()
{
    if (CurrentDir.size() > 1)
        CurrentDir = ResolveCablePath("..");
    success_ = true;
    return true;
}

void TLptTrans::SetShowHiddenFiles(bool value)
{
    showHiddenFiles_ = value;
    // Cached listings were fetched under the former setting; dropping them makes the next
    // FindFirst ask the other side again.
    ClearListingCache();
}

// Gate for operations that use the cable: one command at a time. It shows a message when it
// refuses, which is why callers that should fail silently without a connection test connected_
// before calling it.
bool TLptTrans::CheckConnected()
{
    if (connected_ && !busy_)
        return true;
    ShowCableMessage(connected_ ? "Command in progress!" : "Not connected!");
    return false;
}

bool TLptTrans::RemoveDir(const std::string& name)
{
    if (NameLeavesItsFolder(name) || !connected_ || !CheckConnected())
        return false;
    busy_ = true;
    const bool ok = RunCableCommand("RD " + CableWirePath(ResolveCablePath(name)), LastReply, *this) == 0;
    busy_ = false;
    if (ok) {
        // Two listings go stale: the one that showed the folder and the folder's own. With
        // CurrentDir "/C:/A/" and name "B" the second is "/C:/A/B".
        InvalidateDir(CurrentDir);
        InvalidateDir(CurrentDir + (CurrentDir.empty() || CurrentDir.back() != '/' ? "/" : "") + name);
    }
    success_ = ok;
    return ok;
}

bool TLptTrans::MakeDir(const std::string& name)
{
    if (!connected_ || !CheckConnected())
        return false;
    busy_ = true;
    const bool ok = RunCableCommand("MD " + CableWirePath(ResolveCablePath(name)), LastReply, *this) == 0;
    busy_ = false;
    if (ok)
        InvalidateDir(CurrentDir);
    success_ = ok;
    return ok;
}

bool TLptTrans::DeleteFile(const std::string& name)
{
    if (!connected_ || !CheckConnected())
        return false;
    // Lets waiting window messages run, so that a cancel pressed during a long series of deletions
    // sets aborted_ before the next command goes out. The tree removal relies on this between
    // files.
    while (PumpOneMessage()) {
    }
    if (aborted_)
        return false;
    busy_ = true;
    const bool ok = RunCableCommand("DEL " + CableWirePath(ResolveCablePath(name)), LastReply, *this) == 0;
    busy_ = false;
    if (ok)
        InvalidateDir(CableParentDir(name));
    success_ = ok;
    return ok;
}

bool TLptTrans::Rename(const char* oldName, const char* newName)
{
    if (!CheckConnected())
        return false;
    const std::string from = oldName != nullptr ? oldName : "";
    const std::string to = newName != nullptr ? newName : "";
    busy_ = true;
    // The two lines form one command: RNFR gets no reply of its own, and only after RNTO is a
    // single answer read. The && chain stops at the first line that cannot be sent.
    bool ok = LptSendCommand("RNFR " + CableWirePath(ResolveCablePath(from)), *this) == kLptOk &&
              LptSendCommand("RNTO " + CableWirePath(ResolveCablePath(to)), *this) == kLptOk &&
              ReceiveCableOk(LastReply, *this) == 0;
    busy_ = false;
    if (ok) {
        InvalidateDir(CurrentDir);
        std::string dir = CurrentDir;
        if (dir.size() > 1 && dir.back() != '/')
            dir += '/';
        // If the renamed entry was a folder, a listing cached under its former name must not be
        // found again.
        ForgetCachedListing(dir + from);
    }
    return ok;
}

bool TLptTrans::SendCommand(const char*)
{
    FireStatusMessage("NOT SUPPORTED!", kLogProtocol);
    return false;
}

// An unknown mode is refused and the previous one stays in force. GetFile and PutFile ignore the
// result, so they then transfer in the mode set earlier.
bool TLptTrans::SetTransferMode(char mode)
{
    if (mode != 'A' && mode != 'I' && mode != 'X')
        return false;
    TransferMode = mode;
    return true;
}

void TLptTrans::SetTextExtensions(const char* masks)
{
    textMasks_ = std::string(masks != nullptr ? masks : "").substr(0, 511);
}

// ---- connecting ----

std::int16_t TLptTrans::Connect(bool)
{
    success_ = false;
    ServerMode = false;
    if (busy_)
        return ConnectBusy;
    if (connected_)
        return ConnectAlready;
    // Set before messages are pumped in the loop below, so a second Connect started from a
    // dispatched message gets ConnectBusy instead of opening the port again.
    busy_ = true;
    aborted_ = false;
    FireStatusMessage("----------", LogConnecting);
    FireStatusMessage("Connect to: LPT port", LogConnecting);
    FireStatusMessage("Port=" + hostname, LogConnecting);
    FireStatusMessage("startdir=" + CurrentDir, kLogProtocol);
    if (!OpenLptPort(*this, Link)) {
        busy_ = false;
        return ConnectFailed;
    }
    // At least 21 tries are made, however small ConnectRetries is; a setting of 30 gives 31.
    int attempts = std::max(21, ConnectRetries + 1);
    for (;;) {
        // Each try starts from a reset port, so that signals left by a failed handshake are not
        // taken for part of the next one.
        LptResetControl();
        LptClearData();
        connected_ = false;
        FireStatusMessage("Trying to connect...", kLogProtocol);
        while (PumpOneMessage()) {
        }
        ShortNames = false;
        if (!aborted_ && LptClientHandshake()) {
            ShortNames = !FsWin32Available();
            std::string reply;
            if (LptSendCommand(ShortNames ? "CONNECT S" : "CONNECT", *this) == kLptOk &&
                LptReceiveLine(reply, kCableLineMax, *this) == kLptOk && StartsWith(reply, "OK")) {
                connected_ = true;
                // Either side can force short names: this one by sending "CONNECT S", the other by
                // an S in its reply. The letters are searched in the whole line, which works
                // because "OK" holds neither S nor A.
                ShortNames = ShortNames || reply.find('S') != std::string::npos;
                TextModeAvailable = reply.find('A') != std::string::npos;
                FireStatusMessage("Connection OK!", LogConnecting);
            }
        }
        if (connected_)
            break;
        --attempts;
        // No wait follows the last try or a cancel. WaitDelay is capped at 3, so a setting of 10
        // waits 3000.
        if (attempts > 0 && !aborted_)
            CableRetryWait(std::min<int>(WaitDelay, 3) * 1000);
        // aborted_ is tested again because a cancel can arrive during the wait. The port was
        // opened before the loop, so this exit has to close it.
        if (aborted_ || attempts <= 0) {
            const std::int16_t result = aborted_ ? ConnectAborted : ConnectFailed;
            busy_ = false;
            CloseLptPort(Link);
            return result;
        }
    }
    // busy_ must fall before SetDirectory, whose FindFirst passes through CheckConnected and would
    // be refused. A start folder that cannot be listed does not fail the connection: success_ is
    // set to true afterwards.
    busy_ = false;
    if (!CurrentDir.empty())
        SetDirectory(CurrentDir);
    FireStatusMessage("Connect ok!", LogConnecting);
    success_ = true;
    return ConnectOk;
}

// Closes this end only and sends no command line. Returns 3 with success_ false when there was no
// connection, 0 otherwise.
std::int16_t TLptTrans::Disconnect()
{
    if (!connected_) {
        success_ = false;
        return 3;
    }
    CloseLptPort(Link);
    connected_ = false;
    busy_ = false;
    success_ = true;
    return 0;
}

// Only raises a flag; the running loops notice it at their next test and unwind themselves. The
// message appears once per cancel, until Connect, a listing fetch, GetFile or PutFile lowers the
// flag again.
void TLptTrans::Abort()
{
    if (!aborted_) {
        aborted_ = true;
        FireStatusMessage("Cancel pressed!", kLogProtocol);
    }
    success_ = true;
}

// ---- listings ----

bool TLptTrans::FetchCableListing(const std::string& dir, std::string& text)
{
    // The exchange is a LIST line, then WAIT lines while the other side prepares, then "SIZE n"
    // and n bytes of listing. Callers must hold busy_, since nothing here checks it.
    FireStatusMessage("Get directory", kLogProtocol);
    aborted_ = false;
    text.clear();
    if (LptSendCommand("LIST " + CableWirePath(dir), *this) != kLptOk)
        return false;
    std::string line;
    do {
        if (LptReceiveLine(line, kCableLineMax, *this) != kLptOk)
            return false;
    } while (line == "WAIT" && !aborted_);
    if (aborted_ || !StartsWith(line, "SIZE "))
        return false;
    const std::int64_t size = LastNumber(line);
    // The size is narrowed to 32 bits for ReceiveCableFile, so a missing number (-1) or one beyond
    // the limit has to be refused first.
    if (size < 0 || size > kCableFileLimit)
        return false;
    // Collects the received bytes in memory, so a listing runs through the same receive routine as
    // a file, from offset 0 and without text conversion.
    struct TextSink : CableSink {
        std::string& text;
        explicit TextSink(std::string& t) : text(t) {}
        bool Write(const std::uint8_t* data, std::size_t count) override
        {
            text.append(reinterpret_cast<const char*>(data), count);
            return true;
        }
    } sink(text);
    const std::int16_t got = ReceiveCableFile(sink, static_cast<std::int32_t>(size), 0, false, {});
    return got == kLptOk && !aborted_ && connected_;
}

// Loads the complete listing into lines_, from the cache or over the cable, and returns a made-up
// ".." as the first entry; FindNext then needs no traffic. There is one lines_ per object, so a
// second FindFirst replaces a listing still being read.
void TLptTrans::FindFirst(HWND, RemoteSearchRec& rec)
{
    success_ = false;
    canResume_ = false;
    // Zero marks the search as not open, so after a failed FindFirst a call of FindNext ends at
    // once.
    rec.listingHandle = 0;
    if (!CheckConnected()) {
        LastFileError = RemoteFindAborted;
        return;
    }
    std::string text;
    std::string file;
    if (FindCachedListing(CurrentDir, file)) {
        const FsHandle h = FsOpen(file.c_str(), fmOpenRead);
        if (LastFileError == 0) {
            text.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, FsFileSize64(h))));
            text.resize(FsReadLong(h, text.data(), static_cast<DWORD>(text.size())));
            FsClose(h);
        }
    } else {
        busy_ = true;
        if (!FetchCableListing(CurrentDir, text)) {
            busy_ = false;
            success_ = false;
            LastFileError = RemoteFindAborted;
            return;
        }
        file = NewListingFile();
        DownloadTarget out;
        // The cache is a convenience: if the file cannot be written, the text in memory is still
        // used and the next FindFirst fetches it again.
        if (!file.empty() && out.Open(file) && out.Write(text.data(), text.size()) && out.Commit())
            AddCachedListing(CurrentDir, file);
    }
    lines_.clear();
    nextLine_ = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        // Splitting at either character turns "A\r\nB" into "A", an empty piece and "B"; the empty
        // piece is dropped, so all line endings are accepted.
        if (end > start)
            lines_.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    rec.listingHandle = 1;
    rec.attr = 0x10;
    rec.time = 0xFFFE;
    rec.date = 0xFFFF;
    rec.size = rec.sizeHigh = 0;
    rec.mode = 0;
    rec.flag = 0;
    std::strcpy(rec.name, "..");
    busy_ = false;
    LastFileError = RemoteFindOk;
    success_ = true;
}

void TLptTrans::FindNext(RemoteSearchRec& rec)
{
    // Stays false when the lines run out as well as on a closed search; callers tell an entry from
    // the end by LastFileError.
    success_ = false;
    rec.name[0] = '\0';
    while (rec.listingHandle != 0 && nextLine_ < lines_.size()) {
        const std::string& line = lines_[nextLine_++];
        std::string fields[4];
        std::size_t at = 0;
        // A line is name, size, packed time and attributes, separated by tabs. The last field
        // takes the rest of the line, and fields that are absent stay empty and read as 0.
        for (int i = 0; i < 4; ++i) {
            const std::size_t tab = i < 3 ? line.find('\t', at) : std::string::npos;
            fields[i] = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        const std::string& name = fields[0];
        // The strcpy below copies without a length, so names over 259 characters are skipped here.
        // ".." is skipped because FindFirst has already delivered it.
        if (name == "." || name == ".." || name.size() > 259)
            continue;
        // Names from the other side become local names: only single plain names pass, and drive
        // entries only in the drive list.
        if (CableWirePath(CurrentDir).empty() ? !IsDriveEntry(name) : !IsSafeRemoteComponent(name)) {
            FireStatusMessage("Name refused: " + name, LogWarning);
            continue;
        }
        const auto number = [](const std::string& f) { return std::strtoll(f.c_str(), nullptr, 10); };
        // The date is in the high word and the time in the low one: 2162688 splits into date 33
        // and time 0.
        const auto dateTime = static_cast<std::uint32_t>(number(fields[2]));
        std::strcpy(rec.name, name.c_str());
        rec.size = static_cast<DWORD>(number(fields[1]));
        rec.sizeHigh = 0;
        rec.time = static_cast<WORD>(dateTime & 0xFFFF);
        rec.date = static_cast<WORD>(dateTime >> 16);
        rec.attr = static_cast<BYTE>(number(fields[3]));
        rec.mode = 0;
        rec.flag = 0;
        LastFileError = RemoteFindOk;
        success_ = true;
        return;
    }
    LastFileError = RemoteFindNoMore;
}

void TLptTrans::FindClose(RemoteSearchRec& rec)
{
    rec.listingHandle = 0;
    lines_.clear();
    nextLine_ = 0;
    success_ = true;
}

// ---- files ----

std::int16_t TLptTrans::GetFile(const char* remoteName, const char* localName, std::uint64_t, FtpTransferModeChar mode,
                                bool resume)
{
    if (CableBusy)
        return TransferFailed;
    const std::string remote = remoteName != nullptr ? remoteName : "";
    const std::string local = localName != nullptr ? localName : "";
    SetTransferMode(mode);
    canResume_ = false;
    FireFileTransferMessage(remote.c_str(), local.c_str());
    aborted_ = false;
    std::int64_t dateTime = -1, attributes = -1, offset = 0;
    // Resuming needs a partial file that can be opened; without one the call fails instead of
    // starting over. A partial file of 20000 bytes gives offset 15360, and the last 4640 bytes are
    // transferred again.
    if (resume) {
        const FsHandle part = FsOpen(local.c_str(), fmOpenRead);
        if (LastFileError != 0)
            return TransferFailed;
        const std::int64_t size = FsFileSize64(part);
        FsClose(part);
        if (size >= kResumeMinimum)
            offset = ResumeOffsetFor(size);
    }
    const std::size_t nameStart = NameStartOf(local);
    CableFileSink sink;
    // The local name is checked and the target opened before any command goes out, so a local
    // failure does not leave the other side waiting in the middle of a transfer.
    if (!IsSafeRemoteComponent(std::string_view(local).substr(nameStart)) || !sink.Open(local, nameStart, offset))
        return TransferFailed;
    busy_ = true;
    std::int16_t result = TransferFailed;
    bool textFlag = false;
    std::string command = CableWirePath(ResolveCablePath(remote));
    if (CableEffectiveMode(*this, TextModeAvailable, TransferMode, remote.c_str()) == 'I') {
        command = "GET " + command;
    } else {
        command = "AGET " + command;
        textFlag = true;
    }
    // REST must come before GET and is sent only for a real offset. PutFile does it the other way
    // round: there the command goes first and the other side is asked for the offset.
    if ((offset == 0 || LptSendCommand("REST " + std::to_string(offset), *this) == kLptOk) &&
        LptSendCommand(command, *this) == kLptOk) {
        std::string line;
        // Reads header lines until SIZE, which starts the data. TIME and ATTR may come in either
        // order or not at all, leaving -1 for the commit; lines of other kinds, such as WAIT, are
        // passed over.
        for (;;) {
            if (LptReceiveLine(line, kCableLineMax, *this) != kLptOk)
                break;
            if (aborted_) {
                result = TransferAborted;
                break;
            }
            const std::int64_t number = line.size() > 5 ? LastNumber(line) : -1;
            if (StartsWith(line, "TIME ")) {
                dateTime = number;
            } else if (StartsWith(line, "ATTR ")) {
                attributes = number;
            } else if (StartsWith(line, "FILE ERROR ")) {
                break;
            } else if (StartsWith(line, "SIZE ")) {
                if (number < 0 || number > kCableFileLimit)
                    break;
                const DWORD start = GetTickCount();
                const std::int16_t got = ReceiveCableFile(sink, static_cast<std::int32_t>(number),
                                                          static_cast<std::int32_t>(offset), textFlag, sink.Overlap());
                // The file is committed only after all data has arrived; a failed commit counts as
                // a failed transfer, though the cable did its part.
                if (got == kLptOk && sink.Commit(static_cast<std::int32_t>(dateTime), static_cast<std::int32_t>(attributes))) {
                    FormatTransferSpeed([this](const std::string& text, std::int16_t kind) { FireStatusMessage(text, kind); },
                                        local, remote, TransferredBytes, static_cast<std::int32_t>(GetTickCount() - start));
                    result = TransferOk;
                } else {
                    result = got == kLptEnded ? TransferAborted : TransferFailed;
                }
                break;
            }
        }
    }
    if (result != TransferOk)
        sink.Fail(offset > 0 || canResume_);
    // Runs after Fail, which must see the flag as the transfer left it. A resumed attempt that was
    // not cancelled remains resumable, so a caller can try again after a second failure.
    canResume_ = canResume_ || (result != TransferAborted && resume);
    busy_ = false;
    return result;
}

std::int16_t TLptTrans::PutFile(const char* localName, const char* remoteName, FtpTransferModeChar mode, bool resume,
                                std::uint64_t)
{
    canResume_ = false;
    if (CableBusy)
        return TransferFailed;
    const std::string local = localName != nullptr ? localName : "";
    const std::string remote = remoteName != nullptr ? remoteName : "";
    SetTransferMode(mode);
    FireFileTransferMessage(local.c_str(), remote.c_str());
    // Writers are shut out while the file is open, because the size announced in the SIZE line has
    // to hold until the last byte is sent.
    const FsHandle file = OpenLocalFileHeld(local, fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return TransferFailed;
    FireStatusMessage("Upload", kLogProtocol);
    const std::int64_t size = FsFileSize64(file);
    if (size < 0 || size > kCableFileLimit) {
        FireStatusMessage("File too large for the cable link (2 GB or more): " + local, LogWarning);
        FsClose(file);
        return TransferFailed;
    }
    busy_ = true;
    const bool text = CableEffectiveMode(*this, TextModeAvailable, TransferMode, remote.c_str()) != 'I';
    std::int16_t result = TransferFailed;
    std::int64_t offset = 0;
    // The order of lines is fixed: PUT or APUT, the resume question if wanted, then TIME, ATTR and
    // SIZE, then the data. ready carries the first failure through, and nothing more is sent after
    // it.
    bool ready = LptSendCommand((text ? "APUT " : "PUT ") + CableWirePath(ResolveCablePath(remote)), *this) == kLptOk;
    if (ready && resume) {
        std::string line;
        ready = LptSendCommand("REST ?", *this) == kLptOk;
        // The assignment inside the condition is intended: it ends the loop on a receive error and
        // leaves that error in ready, while WAIT lines keep it reading.
        while (ready && (ready = LptReceiveLine(line, kCableLineMax, *this) == kLptOk) && line == "WAIT") {
        }
        if (ready && StartsWith(line, "REST=")) {
            char* end = nullptr;
            offset = std::strtoll(line.c_str() + 5, &end, 10);
            // The offset comes from the other side, so "REST=5120" is accepted only if it is all
            // number, lies within the file and the seek lands there. A reply without "REST="
            // leaves the offset at 0.
            ready = end != nullptr && *end == '\0' && end != line.c_str() + 5 && offset >= 0 && offset <= size &&
                    (offset == 0 || FsSeek64(file, offset, 0) == offset);
        }
    }
    ready = ready && LptSendCommand("TIME " + std::to_string(static_cast<std::int32_t>(FsGetFileTime(file))), *this) == kLptOk &&
            LptSendCommand("ATTR " + std::to_string(FsGetAttr(local.c_str())), *this) == kLptOk &&
            LptSendCommand("SIZE " + std::to_string(size), *this) == kLptOk;
    std::int32_t sequence = 1;
    if (ready) {
        aborted_ = false;
        if (offset == 0)
            FireCableProgress(0);
        const DWORD start = GetTickCount();
        const std::int16_t sent = SendCableData(
            [file](std::uint8_t* buffer, std::int32_t room) {
                const DWORD got = FsReadLong(file, buffer, static_cast<DWORD>(room));
                // A read error arrives as the largest DWORD; it is passed on as -1 so that the
                // sender does not take it for a count.
                return got == static_cast<DWORD>(-1) ? -1 : static_cast<std::int32_t>(got);
            },
            offset, size, true, sequence);
        if (sent == kLptOk) {
            result = TransferOk;
            FireCableProgress(100);
            // The speed counts only what travelled: a file of 100000 bytes resumed at 95232 is
            // reported with 4768.
            FormatTransferSpeed([this](const std::string& line, std::int16_t kind) { FireStatusMessage(line, kind); },
                                local, remote, static_cast<std::uint64_t>(size - offset),
                                static_cast<std::int32_t>(GetTickCount() - start));
        } else {
            result = sent == kLptPeerCancels || sent == kCableBusy ? TransferAborted : TransferFailed;
            // SendCableData gets sequence by reference, starting at 1; only a failure after it has
            // passed 2 offers a resume.
            canResume_ = sequence > 2;
        }
        // Forgotten after a failed transfer too, since the other side may already hold part of the
        // file.
        ForgetCachedListing(CableParentDir(remote));
    }
    FsClose(file);
    canResume_ = canResume_ || (result != TransferAborted && resume);
    busy_ = false;
    return result;
}

// ---- trees ----

namespace {

// A copy of what a listing said about one entry. The tree walks need copies because entering a
// subfolder runs FindFirst, which overwrites the lines being walked.
struct CableEntry {
    std::string name;
    BYTE attr = 0;
};

}  // namespace

// Empties the current folder but does not remove it; the caller does that after stepping back out.
// Single entries go first, then each subfolder is entered, emptied by recursion and removed.
void TLptTrans::RemoveTreeWorker()
{
    std::vector<CableEntry> entries;
    RemoteSearchRec rec;
    FindFirst(GetActiveWindow(), rec);
    while (LastFileError == RemoteFindOk && !aborted_) {
        if (rec.name[0] != '\0' && std::strcmp(rec.name, "..") != 0 && std::strcmp(rec.name, ".") != 0)
            entries.push_back({rec.name, rec.attr});
        FindNext(rec);
    }
    FindClose(rec);
    for (const CableEntry& entry : entries) {
        if (aborted_)
            return;
        // Attribute 0x10 marks a folder. One that also carries 0x40 is not entered: it is deleted
        // by name, and if that fails removed as a folder, so what lies below it is not walked.
        if ((entry.attr & 0x10) == 0 || (entry.attr & 0x40) != 0) {
            FireFileTransferMessage(entry.name.c_str(), "TRASH");
            if (!DeleteFile(entry.name) && (entry.attr & 0x40) != 0)
                RemoveDir(entry.name);
        }
    }
    for (const CableEntry& entry : entries) {
        if (aborted_)
            return;
        if ((entry.attr & 0x10) == 0 || (entry.attr & 0x40) != 0)
            continue;
        const std::string back = CurrentDir;
        SetDirectory(entry.name);
        // A folder that cannot be entered is left in place; SetDirectory has already restored
        // CurrentDir, so the loop can go on.
        if (!success_)
            continue;
        RemoveTreeWorker();
        SetDirectory(back);
        // Without the way back, the remaining relative names would be deleted in the wrong folder,
        // so the whole run is stopped.
        if (!success_) {
            aborted_ = true;
            return;
        }
        if (!aborted_)
            RemoveDir(entry.name);
    }
}

bool TLptTrans::RemoveDirTree(const std::string& name)
{
    // "", ".", ".." and "/" name the folder shown, one above it or the root: never removed.
    if (NameLeavesItsFolder(name) || !CheckConnected())
        return false;
    const std::string back = CurrentDir;
    SetDirectory(name);
    if (success_) {
        RemoveTreeWorker();
        // A relative path would be resolved against the folder just emptied, so in that case going
        // up one level leads back.
        if (IsAbsoluteRemotePath(back))
            SetDirectory(back);
        else
            ChangeDirUp();
        if (!aborted_)
            RemoveDir(name);
    }
    // Reports cancellation only: true also covers a folder that could not be entered or removed.
    success_ = !aborted_;
    return success_;
}

// Uploads the contents of localPath, which must end in a backslash, into the current remote
// folder. A false result stops the callers above as well; a single file or folder that is skipped
// does not.
bool TLptTrans::UploadTreeWorker(const std::string& localPath, FtpTransferModeChar mode, RequestAutoFlags& AutoFlags,
                                 std::int16_t options)
{
    RemoteNameList names;
    // The remote names are read once, before uploading, and serve the collision tests for files
    // and folders. Without them nothing could be protected from overwriting, so a failure ends the
    // run.
    if (!ListRemoteNames(names))
        aborted_ = true;
    if (aborted_)
        return false;
    std::vector<CableEntry> files, dirs;
    SearchRecord found{};
    FsFindFirst((localPath + "*.*").c_str(), faAnyFile, found);
    while (LastFileError == 0) {
        const std::string name = found.Name;
        if (name != "." && name != ".." && !name.empty())
            ((found.Attr & faDirectory) != 0 ? dirs : files).push_back({name, found.Attr});
        FsFindNext(found);
    }
    FsFindClose(found);
    // Bit 0 of options asks for lower case, so "README.TXT" is sent as "readme.txt".
    const auto target = [options](std::string name) {
        if ((options & 1) != 0)
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    };
    for (const CableEntry& file : files) {
        std::string remote = target(file.name);
        // A new name from the user is looked up again, so "B.TXT" given for an existing "A.TXT"
        // raises the question once more if it is taken too. Yes with the name unchanged
        // overwrites; no, or no handler to ask, leaves remote empty and skips the file.
        for (;;) {
            const std::int16_t exists = LookupRemoteName(*names, remote.c_str());
            if (exists == 0)
                break;
            if (!OnRequeststring)
                remote.clear();
            else {
                std::string answer = remote;
                const bool yes = OnRequeststring(this, exists == 1 ? RequestKind::TargetExists : RequestKind::ExistsOtherCase,
                                                 answer, 255, AutoFlags);
                if (AutoFlags == AutoCancel)
                    return false;
                if (yes && answer != remote) {
                    remote = answer;
                    continue;
                }
                if (!yes)
                    remote.clear();
            }
            break;
        }
        if (remote.empty())
            continue;
        std::int16_t result = TransferFailed;
        // Up to three attempts: the first from the start, the others as resumes after a pause.
        // Success, a cancel or a failure that cannot be resumed ends the loop early.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                WaitDispatching(3000);
            result = PutFile((localPath + file.name).c_str(), remote.c_str(), mode, attempt > 0, 0);
            if (result != TransferFailed || !canResume_)
                break;
        }
        if (aborted_)
            return false;
        if (result != TransferOk && !EngineRun().YesNo({"Transfer failed, continue operation?", file.name,
                                                         NoticeIcon::None, false}))
            return false;
    }
    for (const CableEntry& dir : dirs) {
        if (aborted_)
            return false;
        const std::string remote = target(dir.name);
        const std::string back = CurrentDir;
        const bool existed = LookupRemoteName(*names, remote.c_str()) == 1;
        if (!existed)
            MakeDir(remote);
        SetDirectory(remote);
        // The name is listed but cannot be entered, so creating it is tried once before the folder
        // is skipped.
        if (!success_ && existed) {
            MakeDir(remote);
            SetDirectory(remote);
        }
        if (!success_)
            continue;
        const bool go = UploadTreeWorker(localPath + dir.name + "\\", mode, AutoFlags, options);
        SetDirectory(back);
        // If the way back fails, the next folders would be created in the wrong place, so the
        // upload stops here.
        if (!go || !success_)
            return false;
    }
    return !aborted_;
}

std::int16_t TLptTrans::PutDirTree(const char* localDir, const char* remoteName, FtpTransferModeChar mode,
                                   RequestAutoFlags& AutoFlags, std::int16_t options, bool createFirst)
{
    if (!CheckConnected())
        return TransferFailed;
    const std::string back = CurrentDir;
    const std::string remote = remoteName != nullptr ? remoteName : "";
    bool entered = true;
    if (!remote.empty()) {
        if (createFirst)
            MakeDir(remote);
        SetDirectory(remote);
        // Unless told to create first, the folder is made only when it cannot be entered.
        if (!success_ && !createFirst) {
            MakeDir(remote);
            SetDirectory(remote);
        }
        entered = success_;
    }
    if (entered) {
        std::string local = localDir != nullptr ? localDir : "";
        if (local.empty() || local.back() != '\\')
            local += '\\';
        // A drive root such as "C:\" is three characters long and is accepted without the folder
        // test, which would see only "C:".
        if (FsIsDirectory(local.substr(0, local.size() - 1).c_str()) || local.size() == 3)
            UploadTreeWorker(local, mode, AutoFlags, options);
        if (!remote.empty()) {
            if (IsAbsoluteRemotePath(back))
                SetDirectory(back);
            else
                ChangeDirUp();
        }
    } else {
        ShowCableMessage("Cannot create remote directory!");
    }
    ForgetCachedListing(CurrentDir);
    // Only a cancel is told apart; files that failed were put to the user during the run, and a
    // target that could not be entered has had its message.
    return aborted_ ? TransferAborted : TransferOk;
}
