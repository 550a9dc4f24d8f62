// The unzip engine's data path, shared by every decoder (inflate, Deflate64, explode, unshrink,
// unreduce) and by the gzip unpacker.
//
// Input: a 32 KB buffer refilled from the archive. Bits are taken from the low end of a bit
// buffer and each new byte is added above the bits still held (least significant bit first, as
// RFC 1951 and APPNOTE write them). A refill never reads more than the member's data (its packed
// size, plus what follows it and is read through the stream: a gzip trailer, a data descriptor)
// and 2 bytes of slack, so a big buffer reads no further into the archive than a small one would
// need: in a spanned set the next disk is asked for only while the member's own data goes on.
// Once the archive gives no more data, or that limit is reached, the input is exhausted: the bit
// reader then supplies zero bytes and counts them, and a decoder that has consumed one of them
// stops with DecodeInputExhausted. It never reads outside the buffer.
//
// Output: a circular window of twice the member's window size (32 KB, 64 KB for Deflate64,
// 16 KB for reduce), written out one window-sized half at a time. Back references reach at most
// one window size back, so the half being filled can be written past its current end (the fast
// copy loops round up to 8-byte words) without touching any byte a later reference may need. The
// window starts zeroed, so a reference before the first byte of the member reads zeros. Every
// flush updates the running CRC-32 and the byte count, also when the write itself failed.
//
// A decoder's fast loop may also run on past the end of the half it fills, by at most
// UnzipWindowSpill bytes, and flush the half afterwards: past the first half it writes into the
// second, whose bytes are two halves old and needed by no reference; past the second it writes
// into the spill behind the window, which the flush moves to the window's start. So the loop need
// not stop short of a half's end and leave the last bytes to the careful path.
//
// In front of the window lie the last UnzipWindowMirror bytes of its second half, copied there
// when that half is flushed (zeros before the first wrap). So a back reference from the start of
// the first half that reaches less than that far back into the second half reads its source as
// one run in front of it; one that reaches further back lies wholly in the second half.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win16/wintypes.h"

// What a decoder answers; the engine passes these on as its unpack result.
enum DecodeResult : int {
    DecodeOk = 0,
    DecodeBadTables = 1,       // reported to the user as a CRC error
    DecodeWriteFailed = 2,
    DecodeInputExhausted = 3,
    DecodeBadData = 4,
    DecodeStopped = 5,
};

// The input buffer's size (one 16-bit read of the archive) and the slack the branch-free bit
// refill may read past its end.
constexpr int UnzipInputSize = 32768;
constexpr int UnzipInputSlack = 8;
// How far past outPos a decoder's word-wide copies may write (inside the half being filled).
constexpr std::size_t UnzipWriteSlack = 48;
// How far a decoder may run on past the end of the half being filled before it flushes the half.
constexpr std::size_t UnzipWindowSpill = 512;
// How many of the second half's last bytes stand copied in front of the window.
constexpr std::size_t UnzipWindowMirror = 512;
// Bytes a refill may read past the member's data, for a last code whose bits end on its last byte.
constexpr std::uint64_t UnzipReadSlack = 2;

class UnzipStream {
public:
    UnzipStream() = default;
    virtual ~UnzipStream() = default;
    UnzipStream(const UnzipStream&) = delete;
    UnzipStream& operator=(const UnzipStream&) = delete;

    // ---- set-up per member ----
    // Starts a member: its compressed size (for the refill limit) and its window size (a power of
    // two). The window reads as zeros: of a window kept from the member before, only the part that
    // member wrote is cleared. The CRC starts as all ones.
    void BeginMember(std::uint64_t packedSize, std::size_t windowSize);
    // Forgets the input held, so that the next bit read refills from the archive's position.
    void ResetInput();
    // Lets the stream read count more bytes of the archive behind the member's data (a trailer or
    // a data descriptor read through the bit reader); they may continue on the next disk. Zero
    // bytes supplied because the old limit was reached, and not yet consumed, are dropped, so the
    // next bits read are the archive's.
    void ExtendInput(std::uint64_t count);

    // ---- input ----
    // Reads up to room bytes of compressed data; 0 when none can be had. The engine dispatches
    // messages, reports progress and changes disks here. May set stopRequested.
    virtual int ReadInput(BYTE* buffer, int room) = 0;
    // Makes more bytes available between inNext and inEnd, keeping the unread ones. False when
    // nothing was added (the input is exhausted from now on).
    bool RefillInput();
    // Careful bit access: make count bits (at most 56) available, padding with zeros past the end.
    void NeedBits(unsigned count);
    unsigned PeekBits(unsigned count) { NeedBits(count); return static_cast<unsigned>(bitBuf & ((1ull << count) - 1)); }
    void DropBits(unsigned count) { bitBuf >>= count; bitCount -= count; }
    unsigned GetBits(unsigned count) { const unsigned v = PeekBits(count); DropBits(count); return v; }
    // Drops the bits up to the next byte boundary of the stream.
    void AlignToByte() { DropBits(bitCount & 7u); }
    // True when a decoder has consumed a padding byte: the compressed data ran out.
    bool InputOverrun() const { return overread > bitCount / 8; }
    // Bytes of the member's data taken by the decoder so far (read minus still held).
    std::uint64_t BytesConsumed() const;

    // ---- output ----
    // Writes a window's worth of output; false when it could not be written. Not called for a
    // test run (testRun set).
    virtual bool WriteOutput(const BYTE* data, std::size_t count) = 0;
    // Careful output of one byte and of one back reference, wrapping and flushing as needed.
    bool PutByte(BYTE b);
    bool CopyMatch(std::size_t distance, std::size_t length);
    // Writes the half of the window that has been filled: outPos is on its end or past it, by at
    // most UnzipWindowSpill bytes. What lies past the window's end moves to its start.
    bool FlushHalf();
    // Writes what the window holds beyond the last flush.
    bool FinishOutput();
    // Output that does not pass the window (stored data): counted, written and added to the CRC;
    // what lies beyond outputLimit is dropped and the call fails.
    bool WriteThrough(const BYTE* data, std::size_t count);
    // Goes round the window once its second half is written (flushedPos on its end): the half's
    // last bytes are copied in front of the window, and what lies past its end (the spill) moves
    // to its start.
    void WrapWindow();
    // Position 0 of the window, and the end of its second half.
    BYTE* WindowBase() { return window.data() + UnzipWindowMirror; }
    std::size_t WindowEnd() const { return 2 * windowSize; }

    // ---- state (the decoders' hot loops work on local copies and store them back) ----
    std::array<BYTE, UnzipInputSize + UnzipInputSlack> inBuffer{};
    const BYTE* inNext = inBuffer.data();
    const BYTE* inEnd = inBuffer.data();
    std::uint64_t bitBuf = 0;
    unsigned bitCount = 0;
    unsigned overread = 0;               // zero bytes supplied after the end of the input
    bool inputExhausted = false;
    bool inputAtLimit = false;           // exhausted by the read limit, not by the archive's end
    std::uint64_t packedSize = 0;        // compressed size of the member
    std::uint64_t dataSize = 0;          // packed size + what ExtendInput added: may span disks
    std::uint64_t consumedCount = 0;     // compressed bytes read from the archive

    // UnzipWindowMirror bytes of mirror, WindowEnd() bytes of window, UnzipWindowSpill of spill.
    std::vector<BYTE> window;
    std::size_t windowSize = 0;
    std::size_t outPos = 0;              // next position to write, 0 .. WindowEnd()
    std::size_t flushedPos = 0;          // start of the part not yet written
    bool windowWrapped = false;          // outPos has gone round the window since BeginMember
    std::uint64_t bytesWritten = 0;
    // The member's declared size: output beyond it is never written, and a decoder that produces
    // more stops as after a failed write, with overLimit set (the engine's answer is bad data).
    std::uint64_t outputLimit = ~std::uint64_t(0);
    bool overLimit = false;
    DWORD crc = 0xFFFFFFFFu;
    bool testRun = false;
    bool stopRequested = false;
    bool writeFailed = false;
};
