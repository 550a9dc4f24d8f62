// The cable link's command and reply lines.
#include "remote/lpttrans.h"

#include <algorithm>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/logwin.h"
#include "foundation/transferrate.h"
#include "platform/host/globalreset.h"
#include "foundation/enginequestions.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "platform/win16/ticks.h"
#include "remote/ftpproto.h"
#include "remote/lptport.h"
#include "remote/lptserver.h"

// Runs the cable link's exchanges and builds everything above them on the block calls LptSendBlock
// and LptReceiveBlock. Commands and replies travel as single blocks numbered 0; file bytes follow
// as blocks counting up, where -1 in place of the number cancels. CableBusy is held for the length
// of an exchange, so code run from the message loop during a wait gets kCableBusy. A user's stop
// only sets aborted_, which the transfer loops act on at their next block. A received file goes
// through CableFileSink, whose Open must succeed before the loop and whose Commit or Fail ends it.
bool CableBusy = false;

namespace {

constexpr std::int16_t kLogProtocol = 3;

// A flag left set would make every later line exchange answer kCableBusy.
void ResetCableLines() { CableBusy = false; }

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetCableLines);

// Holds CableBusy for one exchange.
class BusyHold {
public:
    // The flag is set without a test and cleared rather than restored, so holds must not nest: the
    // inner one would free the link while the outer exchange still runs.
    BusyHold() { CableBusy = true; }
    ~BusyHold() { CableBusy = false; }
    // A copy would clear the flag at its own end, before the exchange is over.
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;
};

}  // namespace

std::int16_t SendCableText(const std::string& text, TProtoFtp& conn)
{
    if (CableBusy)
        return kCableBusy;
    // The CONNECT line has to pass while the link is still down, since it is what brings the link
    // up; rfind with position 0 tests only the start of the text.
    if (!conn.Connected() && text.rfind("CONNECT", 0) != 0)
        return kCableBusy;
    const BusyHold hold;
    CableBlock block{};
    // A longer line is cut to 255 characters without an error, so the peer would see a shortened
    // path.
    const std::size_t length = std::min(text.size(), kCableLineMax);
    std::memcpy(block.data, text.data(), length);
    // The replacement covers the whole line, not just a path in it.
    std::replace(block.data, block.data + length, std::uint8_t('/'), std::uint8_t('\\'));
    block.length = static_cast<std::int32_t>(length);
    block.sequence = 0;
    return LptSendBlock(block);
}

std::int16_t LptSendCommand(const std::string& line, TProtoFtp& conn)
{
    // The line is logged before the attempt, so it appears in the log even when the send is turned
    // down as busy.
    conn.FireStatusMessage(line, kLogProtocol);
    return SendCableText(line, conn);
}

std::int16_t LptReceiveLine(std::string& line, std::size_t maxLength, TProtoFtp& conn)
{
    line.clear();
    if (CableBusy)
        return kCableBusy;
    std::int16_t result = kLptFailed;
    {
        // The inner scope frees the link before the line is logged below, so a status handler may
        // start an exchange of its own.
        const BusyHold hold;
        CableBlock block{};
        block.sequence = 0;
        result = LptReceiveBlock(block);
        if (result == kLptOk) {
            const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(block.length), maxLength);
            line.assign(reinterpret_cast<const char*>(block.data), length);
        }
    }
    if (result == kLptOk)
        conn.FireStatusMessage(line, kLogProtocol);
    return result;
}

std::int16_t ReceiveCableOk(std::string& lastReply, TProtoFtp& conn)
{
    const std::int16_t result = LptReceiveLine(lastReply, kCableReplyMax, conn);
    if (result != kLptOk)
        return result;
    // The receive results are 0, 3, 5 and 6, so 1 can only mean that a line arrived and was not
    // "OK"; its text is then in lastReply.
    return lastReply == "OK" ? 0 : 1;
}

std::int16_t RunCableCommand(const std::string& command, std::string& lastReply, TProtoFtp& conn)
{
    const std::int16_t sent = LptSendCommand(command, conn);
    // When the send fails, lastReply still holds the reply of an earlier command, so read it only
    // after a result that came from the receive.
    if (sent != kLptOk)
        return sent;
    return ReceiveCableOk(lastReply, conn);
}

// ---- speed and mode ----

void CableSpeedMeter::Reset(std::uint32_t nowMs)
{
    points_.fill(Point{});
    // Point 0 is the starting mark with zero bytes; the first sample lands in slot 1 and is
    // measured against it.
    points_[0].time = nowMs;
    count_ = 0;
    index_ = 0;
}

std::uint32_t CableSpeedMeter::Sample(std::uint32_t nowMs, std::uint32_t bytes)
{
    // After Reset(1000), Sample(2000, 50000) has one pair and gives 50000 * 1000 / 1000 = 50000
    // bytes a second. A further Sample(3000, 70000) has two pairs, 70000 bytes over 2000 ms, and
    // gives 35000.
    count_ = std::min(count_ + 1, kPoints);
    index_ = (index_ + 1) % kPoints;
    points_[index_] = Point{nowMs, bytes};
    std::int64_t timeSum = 0;
    std::int64_t byteSum = 0;
    // Pairs from the newest back; once the ring is full, the pair that would join the newest
    // sample to the oldest runs backwards in time and is left out.
    for (int i = 1; i <= count_; ++i) {
        const Point& older = points_[(index_ - i + kPoints) % kPoints];
        const Point& newer = points_[(index_ - i + 1 + kPoints) % kPoints];
        // The unsigned difference read as signed stays right when the tick count wraps, and turns
        // negative for a pair that runs backwards.
        const auto d = static_cast<std::int32_t>(newer.time - older.time);
        if (d > 0) {
            timeSum += d;
            byteSum += (static_cast<std::int64_t>(newer.bytes) - older.bytes) * 1000;
        }
    }
    if (timeSum == 0)
        return 0;
    const std::int64_t speed = byteSum / timeSum;
    return speed >= 2000000 || speed < 0 ? 0 : static_cast<std::uint32_t>(speed);
}

std::string CableProgressLine(const char* word, std::int64_t soFar, std::uint32_t speed, std::int64_t total,
                              std::int64_t& previousEstimate)
{
    char text[32] = {};
    FormatThousands64(soFar, text);
    std::string line = std::string(word) + ": " + text + " bytes";
    // This return also keeps a zero speed away from the division below.
    if (speed == 0)
        return line;
    FormatBytesPerSec(static_cast<LONG>(speed), text);
    line += std::string(", ") + text;
    // With 100000 bytes in total, 40000 done and a speed of 20000, 3 seconds are left. Under one
    // second gives 0, which shows no time and leaves previousEstimate as it was.
    const std::int64_t estimate = total > 0 ? (total - soFar) / speed : 0;
    if (estimate > 0) {
        previousEstimate = FormatRemainingTime(estimate, previousEstimate, text);
        if (text[0] != 0)
            line += std::string(", ") + text;
    }
    return line;
}

char CableEffectiveMode(const TProtoFtp& conn, bool textModeAvailable, char transferMode, const char* remoteName)
{
    if (!textModeAvailable)
        return 'I';
    return transferMode == 'X' ? conn.ChooseTransferMode('X', remoteName) : transferMode;
}

// ---- the file that arrives ----

namespace {

constexpr std::size_t kOverlapBytes = 512;

// Copies the first count bytes of an open file into out; false on a short read or a failed write.
bool CopyHead(FsHandle from, UnpackOutput& out, std::int64_t count)
{
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (count > 0) {
        const auto want = static_cast<DWORD>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size())));
        const DWORD got = FsReadLong(from, buffer.data(), want);
        // A read of 0 bytes here means the file is shorter than count, so a resume beyond the end
        // of the part fails.
        if (got == 0 || got == static_cast<DWORD>(-1) || !out.Write(buffer.data(), got))
            return false;
        count -= got;
    }
    return true;
}

}  // namespace

bool CableFileSink::Open(const std::string& path, std::size_t rootLength, std::int64_t offset)
{
    overlap_.clear();
    if (offset > 0) {
        kvhost::FileIdentity identity;
        UnpackResult result = UnpackOk;
        // The old part is opened first and stays open while its head is copied into the new output
        // file.
        const FsHandle old = OpenUnpackedFile(path, rootLength, identity, result);
        if (old == FsNoHandle)
            return false;
        const bool made = out_.Create(path, rootLength) == UnpackOk;
        bool ok = made && CopyHead(old, out_, offset);
        if (ok) {
            overlap_.resize(kOverlapBytes);
            // Reading goes on where CopyHead stopped, so with offset 1000 this fetches bytes 1000
            // to 1511. A part that ends sooner leaves a shorter overlap, and one that ends at the
            // offset leaves none, which skips the comparison in ReceiveCableFile.
            const DWORD got = FsReadLong(old, overlap_.data(), kOverlapBytes);
            overlap_.resize(got == static_cast<DWORD>(-1) ? 0 : got);
        }
        FsClose(old);
        if (!ok && made)
            out_.Discard();
        return ok;
    }
    return out_.Create(path, rootLength) == UnpackOk;
}

bool CableFileSink::Write(const std::uint8_t* data, std::size_t count) { return out_.IsOpen() && out_.Write(data, count); }

bool CableFileSink::Commit(std::int32_t dateTime, std::int32_t attributes)
{
    if (!out_.IsOpen())
        return false;
    if (dateTime != -1)
        out_.SetTime(static_cast<DWORD>(dateTime));
    // Only these four attributes are taken from the peer; any other bit is dropped.
    if (attributes != -1)
        out_.SetAttributes(static_cast<WORD>(attributes & (faReadOnly | faHidden | faSysFile | faArchive)));
    return out_.Commit();
}

void CableFileSink::Fail(bool keepPartial)
{
    if (!out_.IsOpen())
        return;
    if (keepPartial && out_.Written() > 0)
        out_.KeepPartial();
    else
        out_.Discard();
}

// ---- the transport's engines ----

TLptTrans::TLptTrans(TComponent* owner) : TProtoFtp(owner)
{
    textMasks_ = DefaultTextMasks;
    FirewallMode = -1;
    PassiveMode = true;
    resumeUploadSupported_ = true;
    CurrentDir.clear();
}

TLptTrans::~TLptTrans() { CloseLptPort(Link); }

void TLptTrans::FireCableProgress(int percent)
{
    // A progress handler that returns false asks for a stop, which takes effect when the running
    // loop next looks at aborted_.
    if (!FireProgress(static_cast<std::int16_t>(std::clamp(percent, 0, 100))))
        aborted_ = true;
}

void TLptTrans::ShowCableMessage(const std::string& text)
{
    if (text.empty())
        return;
    if (ServerMode)
        FireStatusMessage(text, kLogProtocol);
    else
        TheEngineQuestions().Report({text, "ftp", NoticeIcon::Warning, false});
}

void TLptTrans::ProgressLine(const char* word, std::int64_t soFar, std::int64_t total)
{
    // Each call adds a sample, so the meter's window depends on how often the loops report, about
    // once a second.
    const std::uint32_t speed = speed_.Sample(GetTickCount(), static_cast<std::uint32_t>(soFar));
    FireStatusMessage(CableProgressLine(word, soFar, speed, total, previousEstimate_), kLogProtocol);
}

std::int16_t TLptTrans::ReceiveCableFile(CableSink& sink, std::int32_t total, std::int32_t offset, bool textFlag,
                                         const std::vector<std::uint8_t>& overlap)
{
    canResume_ = false;
    FireStatusMessage("Download", kLogProtocol);
    if (CableBusy)
        return kCableBusy;
    // A size the loop could never reach would keep it waiting for ever.
    if (total < 0 || offset < 0 || total < offset)
        return kLptFailed;
    TransferredBytes = 0;
    // Nothing is left to fetch, so no block is awaited; SendCableData likewise sends none when its
    // first read gives 0.
    if (total == offset)
        return kLptOk;
    const BusyHold hold;
    // expected is both the number of the next block and the stop signal: once it is -1, the next
    // LptReceiveBlock call tells the sender to stop.
    std::int64_t received = offset;
    // A target that cannot be written stops the sender at its first block.
    std::int32_t expected = sink.Ready() ? 1 : -1;
    // An old stop is forgotten before the first progress call, so that a refusal from that call
    // still counts.
    aborted_ = false;
    previousEstimate_ = 0;
    speed_.Reset(GetTickCount());
    lastReport_ = GetTickCount();
    if (offset == 0)
        FireCableProgress(0);
    std::int16_t result = kLptOk;
    // The buffer is shared by all calls; the busy test above keeps a nested receive from
    // overwriting it.
    static CableBlock block;
    while (received < total) {
        if (aborted_)
            expected = -1;
        block.sequence = expected;
        const std::int16_t got = LptReceiveBlock(block);
        if (got != kLptOk) {
            FireStatusMessage("Download error: " + std::to_string(got), LogWarning);
            // expected grows by one for each block taken, so above 2 means at least two were
            // stored. After a cancel it is -1, and no resume is offered.
            canResume_ = expected > 2;
            result = got;
            break;
        }
        const auto length = static_cast<std::size_t>(block.length);
        // The sender starts at offset, so its first block must repeat the bytes that followed the
        // copied head. They are then written like any others, because the new file holds only the
        // first offset bytes.
        if (expected == 1 && !overlap.empty()) {
            const bool same = length >= overlap.size() && std::equal(overlap.begin(), overlap.end(), block.data);
            if (!same) {
                ShowCableMessage("Source and target different!");
                expected = -1;
                aborted_ = true;
            }
        }
        if (expected != -1) {
            ++expected;
            received += static_cast<std::int64_t>(length);
            // More than the announced size is not this file.
            if (received > total || !sink.Write(block.data, length)) {
                expected = -1;
                aborted_ = true;
                result = 1;
                FireStatusMessage("Disk write error!", kLogProtocol);
                // With the size reached the loop is over; otherwise one more turn carries the -1
                // to the sender.
                if (received >= total)
                    break;
                continue;
            }
        }
        if (!ServerMode) {
            if (textFlag && IsBinaryData(block.data, length)) {
                FireStatusMessage("WARNING! Binary file transferred in Text mode!", kLogProtocol);
                textFlag = false;
                if (aborted_)
                    expected = -1;
            }
            if (GetTickCount() - lastReport_ > 1000) {
                lastReport_ = GetTickCount();
                // Rounds to the nearest percent: 2 of 3 bytes gives (200 + 1) / 3 = 67.
                if (total != 0)
                    FireCableProgress(static_cast<int>(std::min<std::int64_t>(100, (received * 100 + total / 2) / total)));
                ProgressLine("Download", received, total);
            }
        } else {
            // A server shows no progress but still has to handle messages, or the log window's
            // Abort would not get through.
            while (PumpOneMessage()) {
            }
        }
        if (expected != -1)
            result = kLptOk;
    }
    TransferredBytes = static_cast<std::uint32_t>(received - offset);
    if (received == total && result == kLptOk)
        FireCableProgress(100);
    return result;
}

std::int16_t TLptTrans::SendCableData(const std::function<std::int32_t(std::uint8_t*, std::int32_t)>& read,
                                      std::int64_t start, std::int64_t total, bool cancelBlock, std::int32_t& sequence)
{
    // CableBusy is not tested here, so the caller must make sure that no other exchange is
    // running.
    const BusyHold hold;
    static CableBlock block;
    std::int64_t sent = start;
    lastReport_ = GetTickCount();
    previousEstimate_ = 0;
    speed_.Reset(GetTickCount());
    for (;;) {
        // Reading comes before the abort test, so a stop that arrives after the last block finds
        // no more data and still counts as all sent.
        const std::int32_t got = read(block.data, kCableBlockData);
        if (got < 0)
            return kLptFailed;
        if (got == 0)
            return kLptOk;
        if (aborted_) {
            if (!cancelBlock)
                return kCableBusy;
            // The cancel block carries the bytes just read, but its number -1 marks it as a
            // cancel. Its own result does not matter, as the call ends as aborted either way.
            block.length = got;
            block.sequence = -1;
            (void)LptSendBlock(block);
            return kCableBusy;
        }
        block.length = got;
        block.sequence = sequence;
        const std::int16_t result = LptSendBlock(block);
        if (result != kLptOk)
            return result;
        // The number advances only after a block went through, and the caller's variable keeps the
        // count when the call returns.
        ++sequence;
        sent += got;
        while (PumpOneMessage()) {
        }
        // The last block is reported at once, so a short transfer also shows its end.
        if (!ServerMode && (sent >= total || GetTickCount() - lastReport_ > 1000)) {
            lastReport_ = GetTickCount();
            if (total > 0)
                FireCableProgress(static_cast<int>(sent * 100 / total));
            ProgressLine("Upload", sent, total);
        }
    }
}

// ---- paths ----

std::string TLptTrans::ResolveCablePath(const std::string& name) const
{
    if (name == "..") {
        if (CurrentDir.size() < 2)
            return CurrentDir;
        // The search starts before a trailing slash: "/C:/docs/" becomes "/C:/". Where no earlier
        // slash exists, the directory stays as it is.
        const std::size_t slash = CurrentDir.find_last_of("/\\", CurrentDir.size() - 2);
        return slash == std::string::npos ? CurrentDir : CurrentDir.substr(0, slash + 1);
    }
    // No separator is added, so CurrentDir must end in a slash for a relative name to land inside
    // it.
    if (name.empty() || (name[0] != '/' && name[0] != '\\'))
        return CurrentDir + name;
    return name;
}

std::string TLptTrans::CableWirePath(const std::string& path)
{
    // "/C:/docs/a.txt" becomes "C:/docs/a.txt", and SendCableText then turns the slashes round,
    // giving the drive form the server expects.
    return !path.empty() && (path[0] == '/' || path[0] == '\\') ? path.substr(1) : path;
}

std::string TLptTrans::CableParentDir(const std::string& name) const
{
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos)
        return CurrentDir;
    // With CurrentDir "/C:/", the name "docs/a.txt" gives "/C:/docs/"; a name without a slash
    // gives CurrentDir itself.
    std::string part = name.substr(0, slash);
    if (part.empty() || part[0] != '/') {
        std::string dir = CurrentDir;
        if (dir.empty() || dir.back() != '/')
            dir += '/';
        part = dir + part;
    }
    return part + "/";
}

void TLptTrans::CableRetryWait(int ms)
{
    FireStatusMessage("Retry: Wait " + std::to_string(ms / 1000) + " sec", kLogProtocol);
    const DWORD start = GetTickCount();
    // Messages are handled during the wait, so an Abort can end it early; the unsigned subtraction
    // holds across a wrap of the tick count.
    while (static_cast<std::int64_t>(GetTickCount() - start) < ms && !aborted_) {
        if (!PumpOneMessage())
            WaitWithMessages(10);
    }
}

void TLptTrans::BeginServing()
{
    ServerMode = true;
    busy_ = false;
    // A serving side sends no CONNECT, so the flag is set here; without it SendCableText would
    // turn down its replies.
    connected_ = true;
    aborted_ = false;
}

// ---- the unit ----

namespace {

// The log window's Abort reaches the running server or test.
class CableRunAbort : public TLogAbortTarget {
public:
    explicit CableRunAbort(TLptTrans& conn) : conn_(conn) {}
    void Abort() override { conn_.Abort(); }

private:
    TLptTrans& conn_;
};

}  // namespace

void RunCableWithLog(HWND owner, const std::string& port, void (*run)(TLptTrans&))
{
    // The transport lives for this one run, and its destructor closes the port on return.
    TLptTrans conn(nullptr);
    conn.hostname = port;
    conn.OnStatusMessage = [](TObject*, const std::string& line, TProtoFtp*, std::int16_t) {
        ProgressLogAddLine(line);
    };
    CableRunAbort abort(conn);
    OpenProgressLog(owner, true, &abort, "PORT");
    run(conn);
    // The abort target is a local object, so the window must let go of it before this function
    // returns. A window that is gone or has another target by now is left alone.
    if (ProgressLogForm != nullptr && ProgressLogForm->AbortTarget == &abort)
        ProgressLogForm->AbortTarget = nullptr;
    ProgressLogSetBusy(false);
}

