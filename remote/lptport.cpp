// The parallel port of the cable link: registers, byte handshake, blocks and link handshake.
#include "remote/lptport.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "foundation/startup.h"
#include "platform/host/globalreset.h"
#include "platform/lpt/lptports.h"
#include "platform/win16/ticks.h"
#include "remote/ftpproto.h"

std::uint16_t LptPortBase = 0;
int LptDriverHandle = 0;
std::function<void()> LptVerdictReadHook;

namespace {

constexpr const char* kPortDevice = "\\\\.\\LPTTORVELD";
constexpr std::uint16_t kEcrOffset = 0x402;
constexpr std::uint16_t kBaseWithoutEcr = 0x3BC;
constexpr std::int32_t kHandshakeMs = 3000;
// A long wait dispatches messages between slices of this many milliseconds.
constexpr int kSliceMs = 10;
constexpr int kMostRefusals = 10;

// Verdicts the receiver puts on D0-D3 after a byte, and how the sender reads them (status & 0x78).
constexpr std::uint8_t kVerdictGo = 0x00;
constexpr std::uint8_t kVerdictCancel = 0x0D;
constexpr std::uint8_t kVerdictFailed = 0x0E;
constexpr std::uint8_t kVerdictAgain = 0x0F;
constexpr std::uint8_t kSeenCancel = 0x68;
constexpr std::uint8_t kSeenFailed = 0x70;
constexpr std::uint8_t kSeenAgain = 0x78;

// A receiver that turns into a sender right after its verdict would overwrite the verdict before
// a sender that reads it late (the virtual cable lets a waiting read sleep, and a busy machine may
// not run the sender for a while) has seen it. So the sender shows that it has read the verdict
// of a block: it turns the nibble on its lines to the opposite of the last nibble it sent, D4
// staying low (idle), and leaves it there until it next strobes or answers a byte. The receiver
// notes the sender's lines with its verdict, and before it writes anything but the next verdict
// it waits until they have moved. A refusing verdict (cancel, failed) reads as "go" once cleared,
// so clearing waits for that too. The hold is only the time-out for a peer that has gone away.
constexpr auto kVerdictHold = std::chrono::milliseconds(kHandshakeMs);
struct VerdictWatch {
    bool pending = false;       // the peer has not been seen to move since the verdict
    std::uint8_t peerLines = 0;  // the status register's line bits when the verdict went out
    std::uint8_t verdict = kVerdictGo;
    std::chrono::steady_clock::time_point at;
};
VerdictWatch LastVerdict;
// This side's lines show that it has read its block's verdict.
bool VerdictReadShown = false;
int TurnaroundTimeouts = 0;
constexpr std::uint8_t kLineBits = 0xF8;
// A waiting server looks for a client's first strobe this often, and at once when the client's
// lines move.
constexpr std::int32_t kClientPassMs = 100;
// How long a connecting client lets a busy server take to go idle.
constexpr auto kIdleWait = std::chrono::milliseconds(1000);

void ResetLptPort()
{
    LastVerdict = {};
    VerdictReadShown = false;
    TurnaroundTimeouts = 0;
    LptVerdictReadHook = nullptr;
    if (LptDriverHandle != 0)
        kvlpt::ClosePortDevice(LptDriverHandle);
    LptDriverHandle = 0;
    LptPortBase = 0;
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetLptPort);

void DispatchPending()
{
    while (TProtoFtp::PumpOneMessage()) {
    }
}


// The sender has read the verdict of the byte it sent last: its lines turn from that byte's high
// nibble to the opposite one, D4 low.
void ShowVerdictRead(std::uint8_t lastByte)
{
    LptWriteData(static_cast<std::uint8_t>(~(lastByte >> 4) & 0x0F));
    VerdictReadShown = true;
}

std::uint8_t PeerNibble(std::uint8_t status) { return (status >> 3) & 0x0F; }
int BusyLevel(std::uint8_t status) { return (status >> 7) & 1; }

// The status register once it reads other than seen, or after a slice of a long wait.
std::uint8_t WaitStatusChange(std::uint8_t seen)
{
    return kvlpt::PortWaitChange(static_cast<std::uint16_t>(LptPortBase + 1), seen, kSliceMs);
}

// Waits until the peer's lines move from those of status, dispatching messages; false when they
// have not moved by `until`. The port lets the wait sleep until the peer changes its lines.
bool WaitForPeerMove(std::uint8_t status, std::chrono::steady_clock::time_point until)
{
    const std::uint8_t lines = status & kLineBits;
    for (;;) {
        if ((WaitStatusChange(status) & kLineBits) != lines)
            return true;
        DispatchPending();
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

void WaitForPeerMove(std::uint8_t status, std::int32_t ms)
{
    (void)WaitForPeerMove(status, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

// Waits until the peer has moved its lines since this side's last verdict, which it does only
// once it has read it; a peer that does not move within the hold has gone away.
void AwaitVerdictSeen()
{
    if (!LastVerdict.pending)
        return;
    LastVerdict.pending = false;
    if (!WaitForPeerMove(LastVerdict.peerLines, LastVerdict.at + kVerdictHold))
        ++TurnaroundTimeouts;
}

// The peer is idle (D4 low), or goes idle within the idle wait.
bool AwaitPeerIdle()
{
    const auto until = std::chrono::steady_clock::now() + kIdleWait;
    while (BusyLevel(LptReadStatus()) != 1) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        WaitForPeerMove(LptReadStatus(), kClientPassMs);
    }
    return true;
}

// A wait inside a byte transfer.
bool AwaitBusy(int level) { return LptWaitBusy(level); }
bool AwaitBusy(int level, std::uint8_t& status) { return LptWaitBusy(level, status); }

std::int32_t ReadLe32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

enum class Sent { Next, Restart, Failed, Refused, PeerCancels };

// One byte out: low nibble with D4 high, high nibble with D4 low, then the receiver's answer.
Sent SendByte(std::uint8_t b, bool last)
{
    LptWriteData(static_cast<std::uint8_t>((b & 0x0F) | 0x10));
    if (!AwaitBusy(0))
        return Sent::Failed;
    LptWriteData(static_cast<std::uint8_t>(b >> 4));
    if (last && LptVerdictReadHook)
        LptVerdictReadHook();
    std::uint8_t status = 0;
    if (!AwaitBusy(1, status))
        return Sent::Failed;
    switch (status & 0x78) {
    case kSeenAgain:
        return Sent::Restart;
    case kSeenFailed:
        return Sent::Refused;
    case kSeenCancel:
        return Sent::PeerCancels;
    default:
        return Sent::Next;
    }
}

// One byte in; the caller answers it (LptWriteData of a verdict, D4 low) once it knows whether it
// was the last of the block.
bool ReceiveByte(std::uint8_t& b)
{
    std::uint8_t status = 0;
    if (!AwaitBusy(0, status))
        return false;
    LastVerdict.pending = false;  // the peer strobes: it has read any verdict of ours
    const std::uint8_t low = PeerNibble(status);
    LptWriteData(0x10);
    if (!AwaitBusy(1, status))
        return false;
    b = static_cast<std::uint8_t>(((status << 1) & 0xF0) | low);
    return true;
}

std::int16_t SendWholeBlock(CableBlock& block)
{
    auto* raw = reinterpret_cast<std::uint8_t*>(&block);
    const std::int32_t length = block.length;
    const std::int32_t total = 16 + length;
    const std::uint32_t trailer = CableChecksum(raw + 12, static_cast<std::size_t>(length));
    for (;;) {
        bool restart = false;
        for (std::int32_t i = 0; i < total && !restart; ++i) {
            const std::uint8_t byte = i < 12 + length ? raw[i]
                                                      : static_cast<std::uint8_t>(trailer >> (8 * (i - 12 - length)));
            const bool last = i == total - 1;
            switch (SendByte(byte, last)) {
            case Sent::Next:
                if (last)
                    ShowVerdictRead(byte);
                break;
            case Sent::Restart:
                restart = true;
                break;
            case Sent::Failed:
                return kLptFailed;
            case Sent::Refused:
                ShowVerdictRead(byte);
                return kLptFailed;
            case Sent::PeerCancels:
                ShowVerdictRead(byte);
                return kLptPeerCancels;
            }
        }
        if (!restart)
            return kLptOk;
    }
}

// What a receive has gathered so far.
struct Receiving {
    std::uint8_t header[12] = {};
    std::int32_t index = 0;
    std::int32_t end = 16;
    std::int32_t length = 0;
    bool synced = false;
    bool lengthKnown = false;

    void Restart() { *this = Receiving{}; }
};

// The fifth byte arrives: check the magic, or find it one byte off (a stray byte before it, or
// its first byte lost, which is how a block after the link handshake arrives). False: no magic.
bool CheckMagic(Receiving& r, std::uint8_t current)
{
    r.synced = true;
    if (std::memcmp(r.header, kCableMagic, 4) == 0) {
        r.header[4] = current;
        r.index = 5;
        return true;
    }
    if (std::memcmp(r.header + 1, kCableMagic, 3) == 0) {
        std::memmove(r.header, r.header + 1, 3);
        r.header[3] = current;  // taken as the fourth magic byte; the next is the first length byte
        return true;
    }
    if (std::memcmp(r.header, kCableMagic + 1, 3) == 0) {
        r.header[4] = r.header[3];
        r.header[5] = current;
        r.index = 6;
        return true;
    }
    return false;
}

// The verdict after the last byte of a block; the receive ends unless it is "send again".
std::int16_t Judge(Receiving& r, CableBlock& block, std::int32_t expected, int& refusals, bool& again)
{
    auto* raw = reinterpret_cast<std::uint8_t*>(&block);
    const std::int32_t sequence = ReadLe32(r.header + 8);
    const auto trailer = static_cast<std::uint32_t>(ReadLe32(raw + 12 + r.length));
    again = false;
    std::uint8_t verdict = kVerdictGo;
    std::int16_t result = kLptOk;
    if (sequence == -1) {
        verdict = kVerdictCancel;
        result = kLptEnded;
    } else if (trailer != CableChecksum(raw + 12, static_cast<std::size_t>(r.length))) {
        verdict = kVerdictAgain;
        again = ++refusals <= kMostRefusals;
        result = again ? kLptOk : kLptFailed;
    } else if (sequence == expected) {
        block.length = r.length;
    } else {
        verdict = expected == -1 ? kVerdictCancel : kVerdictFailed;
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(sequence) - expected);
        result = (expected == -1 || distance <= 2) ? kLptEnded : kLptFailed;
    }
    // The sender waits for this verdict, so its lines hold still until it has read it.
    const std::uint8_t peerLines = LptReadStatus() & kLineBits;
    LptWriteData(verdict);
    LastVerdict = {true, peerLines, verdict, std::chrono::steady_clock::now()};
    DispatchPending();
    return result;
}

// One byte into the receive: header, data and trailer, checksum; true when the block is whole.
// A length outside 0 to 4096 fails the block at once with the verdict "failed".
bool TakeByte(Receiving& r, CableBlock& block, std::uint8_t byte, bool& bad)
{
    bad = false;
    // The second byte of a block is a magic byte, one off at most (a stray byte before the magic
    // or its first byte lost); anything else, such as the peer's refusal pattern (bytes 0xEE),
    // fails the block at once.
    if (r.index == 1 && !r.synced && byte != kCableMagic[0] && byte != kCableMagic[1] && byte != kCableMagic[2]) {
        bad = true;
        return false;
    }
    if (r.index == 4 && !r.synced) {
        bad = !CheckMagic(r, byte);
    } else if (r.index < 12) {
        r.header[r.index++] = byte;
    } else {
        reinterpret_cast<std::uint8_t*>(&block)[r.index++] = byte;
    }
    if (!bad && r.index == 8 && !r.lengthKnown) {
        r.lengthKnown = true;
        r.length = ReadLe32(r.header + 4);
        if (r.length < 0 || r.length > kCableBlockData) {
            LptWriteData(kVerdictFailed);
            bad = true;
            return false;
        }
        r.end = 16 + r.length;
    }
    return !bad && r.index == r.end;
}

}  // namespace

int LptTurnaroundTimeouts() { return TurnaroundTimeouts; }

// ---- checksum ----

std::uint32_t CableChecksum(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t i = 0; i < length; ++i) {
        a = (a + data[i]) & 0xFFFF;
        b = (b + a) & 0xFFFF;
    }
    return (b << 16) | a;
}

// ---- waiting ----

void WaitWithMessages(std::int16_t ms)
{
    const DWORD start = GetTickCount();
    while (static_cast<std::int64_t>(GetTickCount() - start) <= ms) {
        DispatchPending();
        ::usleep(1000);
    }
}

// ---- finding and opening a port ----

std::uint16_t LptBaseAddress(std::uint16_t n) { return kvlpt::BiosPrinterPortBase(n); }

int ListLptPorts(std::string& text)
{
    text.clear();
    int count = 0;
    for (int n = 1; n <= 3; ++n) {
        bool usable = false;
        if (IsWinNT) {
            std::string error;
            const int handle = kvlpt::OpenPortDevice(kPortDevice + std::to_string(n), error);
            usable = handle != 0;
            kvlpt::ClosePortDevice(handle);
        } else {
            LptPortBase = LptBaseAddress(static_cast<std::uint16_t>(n));
            usable = LptPortBase != 0;
        }
        if (usable) {
            text += (text.empty() ? "LPT" : ";LPT") + std::to_string(n);
            ++count;
        }
    }
    return count;
}

std::int16_t LptPortNumber(const std::string& hostname)
{
    if (hostname.size() < 4)
        return 1;
    const int n = hostname[3] - '0';
    return static_cast<std::int16_t>(n >= 1 && n <= 4 ? n : 1);
}

bool OpenLptPort(TProtoFtp& conn, LptLink& link)
{
    if (LptDriverHandle != 0)
        return false;
    link.portOpen = false;
    link.port = LptPortNumber(conn.hostname);
    if (IsWinNT) {
        std::string error;
        LptDriverHandle = kvlpt::OpenPortDevice(kPortDevice + std::to_string(link.port), error);
        if (LptDriverHandle == 0) {
            conn.FireStatusMessage("Port is already in use!", 1);
            return false;
        }
    } else {
        LptPortBase = LptBaseAddress(static_cast<std::uint16_t>(link.port));
        conn.FireStatusMessage("port addr: " + std::to_string(LptPortBase), 1);
        if (LptPortBase == 0)
            return false;
    }
    link.portOpen = true;
    return true;
}

void CloseLptPort(LptLink& link)
{
    if (link.portOpen && LptDriverHandle != 0) {
        kvlpt::ClosePortDevice(LptDriverHandle);
        LptDriverHandle = 0;
        link.portOpen = false;
    }
}

// ---- registers ----

void LptWriteData(std::uint8_t value)
{
    VerdictReadShown = false;
    kvlpt::PortOut(LptPortBase, value);
}
void LptClearData()
{
    if (LastVerdict.verdict != kVerdictGo)
        AwaitVerdictSeen();
    LastVerdict.verdict = kVerdictGo;
    // Lines that show a read verdict are idle already (D4 low); clearing them would hide the
    // sign from a receiver that has not looked yet, when the nibble sent last was 0.
    if (!VerdictReadShown)
        LptWriteData(0);
}
std::uint8_t LptReadStatus() { return kvlpt::PortIn(static_cast<std::uint16_t>(LptPortBase + 1)); }
void LptResetControl() { kvlpt::PortOut(static_cast<std::uint16_t>(LptPortBase + 2), 0x04); }

bool LptWaitBusy(int level)
{
    std::uint8_t status = 0;
    return LptWaitBusy(level, status);
}

bool LptWaitBusy(int level, std::uint8_t& status)
{
    // The first slice costs no clock read: most handshake steps end within it.
    status = LptReadStatus();
    if (BusyLevel(status) == level)
        return true;
    status = WaitStatusChange(status);
    if (BusyLevel(status) == level)
        return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandshakeMs);
    for (;;) {
        DispatchPending();
        if (std::chrono::steady_clock::now() > until)
            return false;
        status = WaitStatusChange(status);
        if (BusyLevel(status) == level)
            return true;
    }
}

// ---- blocks ----

std::int16_t LptSendBlock(CableBlock& block)
{
    LptResetControl();
    std::memcpy(block.magic, kCableMagic, 4);
    AwaitVerdictSeen();
    std::int16_t result = kLptFailed;
    if (block.length >= 0 && block.length <= kCableBlockData)
        result = SendWholeBlock(block);
    if (result != kLptOk) {
        LptClearData();
        WaitWithMessages(50);
    }
    return result;
}

std::int16_t LptReceiveBlock(CableBlock& block)
{
    LptResetControl();
    const std::int32_t expected = block.sequence;
    Receiving r;
    int refusals = 0;
    std::int16_t result = kLptFailed;
    for (;;) {
        std::uint8_t byte = 0;
        bool bad = false;
        if (!ReceiveByte(byte)) {
            result = kLptFailed;
            break;
        }
        if (!TakeByte(r, block, byte, bad)) {
            if (bad) {
                result = kLptFailed;
                break;
            }
            LptWriteData(kVerdictGo);
            continue;
        }
        bool again = false;
        result = Judge(r, block, expected, refusals, again);
        if (!again)
            break;
        r.Restart();
    }
    if (result == kLptFailed) {
        LptSignalAbort();
        LptClearData();
    }
    return result;
}

// ---- refusal and abort ----

void LptSignalRefusal()
{
    // The sender of the refused line reads its last verdict first; else it would read the
    // refusal as the verdict of its own line and miss the reply it then waits for.
    AwaitVerdictSeen();
    for (int i = 0; i < 2; ++i) {
        LptWriteData(0x0E);
        WaitWithMessages(50);
        LptWriteData(0x1E);
        WaitWithMessages(50);
    }
}

void LptSignalAbort()
{
    LptWriteData(0x1E);
    WaitWithMessages(100);
    LptWriteData(0x0E);
    WaitWithMessages(100);
}

// ---- ECP probe ----

std::string DetectEcpPort()
{
    LptResetControl();
    if (LptPortBase == kBaseWithoutEcr)
        return {};
    const auto ecrAddress = static_cast<std::uint16_t>(LptPortBase + kEcrOffset);
    std::uint8_t ecr = kvlpt::PortIn(ecrAddress);
    if ((ecr & 3) != 1)
        return std::to_string(ecr) + " returned from ECR -> no ECP port detected.";
    const auto controlAddress = static_cast<std::uint16_t>(LptPortBase + 2);
    kvlpt::PortOut(controlAddress, static_cast<std::uint8_t>(kvlpt::PortIn(controlAddress) ^ 1));
    ecr = kvlpt::PortIn(ecrAddress);
    if ((ecr & 3) != 1)
        return std::to_string(ecr) + " returned from ECR (2)!";
    kvlpt::PortOut(ecrAddress, 0x34);
    ecr = kvlpt::PortIn(ecrAddress);
    if (ecr != 0x35)
        return std::to_string(ecr) + " returned from ECR instead of $35!";
    kvlpt::PortOut(ecrAddress, static_cast<std::uint8_t>((1 << 5) | (ecr & 0x1F)));
    ecr = kvlpt::PortIn(ecrAddress);
    return "Setting ECR ... ECR=" + std::to_string(ecr);
}

// ---- the link handshake ----

bool WaitForCableClient(TProtoFtp& conn)
{
    bool up = false;
    while (!up && !conn.Aborted()) {
        LptClearData();
        std::uint8_t status = LptReadStatus();
        if (BusyLevel(status) == 0 && PeerNibble(status) == 8) {
            LptWriteData(0x10);
            LptWaitBusy(1);
            if (PeerNibble(LptReadStatus()) == 1) {
                LptClearData();
                LastVerdict.pending = false;  // a client that strobes has read any verdict of ours
                up = true;
                break;
            }
            LptWriteData(kVerdictFailed);
            status = LptReadStatus();
        }
        // The pass ends early when a client's lines move: its first strobe is answered at once.
        WaitForPeerMove(status, kClientPassMs);
    }
    return up && !conn.Aborted();
}

bool LptClientHandshake()
{
    LptResetControl();
    LptClearData();
    // A server that is still answering lines left by an earlier client (one that died in the
    // middle of a byte) goes idle as soon as it sees ours; it is given a moment to.
    if (!AwaitPeerIdle())
        return false;
    LptWriteData(0x18);
    if (!LptWaitBusy(0))
        return false;
    LptWriteData(0x01);
    if (!LptWaitBusy(1))
        return false;
    LastVerdict.pending = false;  // the server answered: it is past any verdict of ours
    return true;
}
