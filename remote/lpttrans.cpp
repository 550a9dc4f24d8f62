// The cable link's command and reply lines.
#include "remote/lpttrans.h"

#include <algorithm>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/transferrate.h"
#include "platform/host/globalreset.h"
#include "remote/ftpproto.h"
#include "remote/lptport.h"

bool CableBusy = false;

namespace {

constexpr std::int16_t kLogProtocol = 3;

void ResetCableLines() { CableBusy = false; }

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetCableLines);

// Holds CableBusy for one exchange.
class BusyHold {
public:
    BusyHold() { CableBusy = true; }
    ~BusyHold() { CableBusy = false; }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;
};

}  // namespace

std::int16_t SendCableText(const std::string& text, TProtoFtp& conn)
{
    if (CableBusy)
        return kCableBusy;
    if (!conn.Connected() && text.rfind("CONNECT", 0) != 0)
        return kCableBusy;
    const BusyHold hold;
    CableBlock block{};
    const std::size_t length = std::min(text.size(), kCableLineMax);
    std::memcpy(block.data, text.data(), length);
    std::replace(block.data, block.data + length, std::uint8_t('/'), std::uint8_t('\\'));
    block.length = static_cast<std::int32_t>(length);
    block.sequence = 0;
    return LptSendBlock(block);
}

std::int16_t LptSendCommand(const std::string& line, TProtoFtp& conn)
{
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
    return lastReply == "OK" ? 0 : 1;
}

std::int16_t RunCableCommand(const std::string& command, std::string& lastReply, TProtoFtp& conn)
{
    const std::int16_t sent = LptSendCommand(command, conn);
    if (sent != kLptOk)
        return sent;
    return ReceiveCableOk(lastReply, conn);
}

// ---- speed and mode ----

void CableSpeedMeter::Reset(std::uint32_t nowMs)
{
    points_.fill(Point{});
    points_[0].time = nowMs;
    count_ = 0;
    index_ = 0;
}

std::uint32_t CableSpeedMeter::Sample(std::uint32_t nowMs, std::uint32_t bytes)
{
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
    if (speed == 0)
        return line;
    FormatBytesPerSec(static_cast<LONG>(speed), text);
    line += std::string(", ") + text;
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
