// The parallel port as the cable link uses it: finding and opening a port, one byte as two
// nibbles under a handshake on D4, framed and checksummed blocks with the receiver's verdict, the
// link handshake, the refusal and abort patterns, and the ECP probe. Every wait dispatches
// pending window messages, so the interface answers while a transfer runs.
//
// The cable joins D0-D4 of each side to ERROR, SELECT, PAPER END, ACK and BUSY of the other;
// BUSY reads inverted. So the peer's nibble reads as (status >> 3) & 0x0F, and status bit 7 is 1
// while the peer holds D4 low.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TProtoFtp;

// ---- the block ----

constexpr std::int32_t kCableBlockData = 4096;
constexpr std::uint8_t kCableMagic[4] = {0x18, 0x24, 0x42, 0x81};

// Results of the block calls.
constexpr std::int16_t kLptOk = 0;
constexpr std::int16_t kLptPeerCancels = 1;  // send: the receiver is cancelling the transfer
constexpr std::int16_t kLptEnded = 3;        // receive: cancelled by either side, or a near miss
constexpr std::int16_t kLptFailed = 5;

// The unit of every transfer, the same on the wire and in memory (little-endian numbers): magic,
// data length (0 to 4096), sequence number (0 a line, 1, 2, 3 ... the data blocks of a transfer,
// -1 the sender cancels), the data, then the trailer: checksum A and B, 16 bits each.
#pragma pack(push, 1)
struct CableBlock {
    std::uint8_t magic[4];
    std::int32_t length;
    std::int32_t sequence;
    std::uint8_t data[kCableBlockData + 4];
};
#pragma pack(pop)
static_assert(sizeof(CableBlock) == 4112, "a block record holds 4096 data bytes and the trailer");

// The trailer of some data as one 32-bit value, B * 65536 + A: A starts at 1 and adds each byte,
// B adds each new A, both mod 65536.
[[nodiscard]] std::uint32_t CableChecksum(const std::uint8_t* data, std::size_t length);

// ---- the port ----

// The I/O base of the open port (outside the NT family), and the handle of the port device (NT
// family; 0 none). Process-wide: one connection holds the port at a time.
extern std::uint16_t LptPortBase;
extern int LptDriverHandle;

// What a connection keeps of its port.
struct LptLink {
    std::int16_t port = 1;  // 1 to 4
    bool portOpen = false;
};

// Returns once more than ms milliseconds have passed, dispatching window messages meanwhile.
void WaitWithMessages(std::int16_t ms);

// The I/O base of LPTn from the BIOS printer-port table; 0 when there is none.
[[nodiscard]] std::uint16_t LptBaseAddress(std::uint16_t n);

// The usable ports among LPT1 to LPT3, "LPT1;LPT3", and their number.
int ListLptPorts(std::string& text);

// The port a connection's host name names: its fourth character, "LPT2" gives 2; a shorter name
// or anything but 1 to 4 gives 1.
[[nodiscard]] std::int16_t LptPortNumber(const std::string& hostname);

// Takes and gives back the port for one connection; the outcome is logged on conn ("port addr: "
// and the base, or "Port is already in use!", kind 1). A failed open leaves the connection's busy
// flag to its caller.
bool OpenLptPort(TProtoFtp& conn, LptLink& link);
void CloseLptPort(LptLink& link);

// The registers.
void LptWriteData(std::uint8_t value);
void LptClearData();
[[nodiscard]] std::uint8_t LptReadStatus();
void LptResetControl();

// Waits for status bit 7 to read level, about three seconds at most, asleep where the port lets
// the wait sleep until the peer changes its lines; messages are dispatched between slices.
bool LptWaitBusy(int level);
// The same, giving the status that showed the level: the peer writes its data lines and the busy
// line in one step, so the lines that came with the level need no second read.
bool LptWaitBusy(int level, std::uint8_t& status);

// Sends a block whose length, sequence number and data the caller filled: kLptOk,
// kLptPeerCancels or kLptFailed (time-out, the receiver failed it, or a length outside 0-4096).
[[nodiscard]] std::int16_t LptSendBlock(CableBlock& block);

// Receives a block; the caller puts the sequence number it expects into block.sequence (-1 to
// cancel the transfer). kLptOk with block.length and block.data filled, kLptEnded or kLptFailed.
[[nodiscard]] std::int16_t LptReceiveBlock(CableBlock& block);

// A sender shows the receiver that it has read the verdict of a block (the receiver must not write
// over it before): its idle lines (D4 low) turn from the nibble it sent last to the opposite one.
// A receiver that turns into a sender, or clears a refusing verdict, waits until the peer's lines
// have moved since its verdict; the number of such waits that ran out (a peer gone away) is kept.
[[nodiscard]] int LptTurnaroundTimeouts();

// Test hook: runs when a sender has sent the last byte of a block, before it reads the verdict.
extern std::function<void()> LptVerdictReadHook;

// Line patterns that make a waiting peer fail at once. The caller clears the data afterwards.
void LptSignalRefusal();
void LptSignalAbort();

// Probes an ECP port at the open base and switches it to byte mode: a report line, or empty when
// the base is 0x3BC (which has no ECP register).
[[nodiscard]] std::string DetectEcpPort();

// The link handshake: the server waits for a client (until conn is aborted), the client raises it.
bool WaitForCableClient(TProtoFtp& conn);
bool LptClientHandshake();
