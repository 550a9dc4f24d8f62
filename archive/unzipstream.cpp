// The unzip engine's data path: input refill, careful bit reader, output window and flush.
#include "archive/unzipstream.h"

#include <algorithm>
#include <cstring>

#include "foundation/checksum.h"

// ---- set-up ----

void UnzipStream::BeginMember(std::uint64_t packed, std::size_t size)
{
    packedSize = packed;
    dataSize = packed;
    consumedCount = 0;
    ResetInput();
    if (windowSize != size) {
        window.assign(UnzipWindowMirror + 2 * size + UnzipWindowSpill, 0);
    } else if (windowWrapped) {
        std::fill_n(window.begin(), UnzipWindowMirror + WindowEnd(), BYTE{0});
    } else {
        // Without a wrap, nothing at or beyond outPos + UnzipWriteSlack was written, nor the
        // mirror. The spill is never read before it is written.
        std::fill_n(WindowBase(), std::min(WindowEnd(), outPos + UnzipWriteSlack), BYTE{0});
    }
    windowSize = size;
    windowWrapped = false;
    outPos = 0;
    flushedPos = 0;
    bytesWritten = 0;
    outputLimit = ~std::uint64_t(0);
    overLimit = false;
    crc = 0xFFFFFFFFu;
    stopRequested = false;
    writeFailed = false;
}

void UnzipStream::ResetInput()
{
    inNext = inEnd = inBuffer.data();
    bitBuf = 0;
    bitCount = 0;
    overread = 0;
    inputExhausted = false;
    inputAtLimit = false;
}

void UnzipStream::ExtendInput(std::uint64_t count)
{
    dataSize += count;
    if (!inputAtLimit)
        return;
    inputExhausted = false;
    inputAtLimit = false;
    if (InputOverrun())
        return;   // a decoder has already taken zeros for data: nothing to mend
    // The zero bytes were the last ones added, so they are the top of the bit buffer.
    bitCount -= 8 * overread;
    bitBuf &= bitCount >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bitCount) - 1;
    overread = 0;
}

// ---- input ----

bool UnzipStream::RefillInput()
{
    if (inputExhausted)
        return false;
    // Past the member's data (+2 bytes of slack for the last code) nothing more is read.
    const std::uint64_t limit = dataSize + UnzipReadSlack;
    if (consumedCount >= limit) {
        inputExhausted = true;
        inputAtLimit = true;
        return false;
    }
    const std::size_t kept = static_cast<std::size_t>(inEnd - inNext);
    std::memmove(inBuffer.data(), inNext, kept);
    inNext = inBuffer.data();
    inEnd = inNext + kept;
    const int room = static_cast<int>(
        std::min<std::uint64_t>(UnzipInputSize - static_cast<int>(kept), limit - consumedCount));
    if (room <= 0)
        return true;
    const int got = ReadInput(inBuffer.data() + kept, room);
    if (got <= 0) {
        inputExhausted = true;
        return false;
    }
    consumedCount += static_cast<std::uint64_t>(got);
    inEnd += std::min(got, room);
    return true;
}

void UnzipStream::NeedBits(unsigned count)
{
    while (bitCount < count) {
        if (inNext == inEnd && !RefillInput()) {
            // Past the end: zero bytes, counted, so that a decoder can tell it ran out.
            ++overread;
            bitCount += 8;
            continue;
        }
        bitBuf |= static_cast<std::uint64_t>(*inNext++) << bitCount;
        bitCount += 8;
    }
}

std::uint64_t UnzipStream::BytesConsumed() const
{
    const std::uint64_t held = static_cast<std::uint64_t>(inEnd - inNext) + bitCount / 8;
    const std::uint64_t read = consumedCount + overread;
    return read > held ? read - held : 0;
}

// ---- output ----

void UnzipStream::WrapWindow()
{
    BYTE* const base = WindowBase();
    std::memcpy(window.data(), base + WindowEnd() - UnzipWindowMirror, UnzipWindowMirror);
    const std::size_t spilled = outPos - WindowEnd();
    std::memcpy(base, base + WindowEnd(), spilled);
    outPos = spilled;
    flushedPos = 0;
    windowWrapped = true;
}

bool UnzipStream::FlushHalf()
{
    const bool ok = WriteThrough(WindowBase() + flushedPos, windowSize);
    flushedPos += windowSize;
    if (flushedPos == WindowEnd())
        WrapWindow();
    return ok;
}

bool UnzipStream::FinishOutput()
{
    const bool ok = WriteThrough(WindowBase() + flushedPos, outPos - flushedPos);
    flushedPos = outPos;
    if (outPos == WindowEnd())
        WrapWindow();
    return ok;
}

bool UnzipStream::WriteThrough(const BYTE* data, std::size_t count)
{
    if (count == 0)
        return true;
    if (outputLimit - bytesWritten < count) {
        count = static_cast<std::size_t>(outputLimit - bytesWritten);
        overLimit = true;
    }
    bytesWritten += count;
    const bool ok = count == 0 || testRun || WriteOutput(data, count);
    Crc32Update(data, count, crc);
    if (!ok || overLimit)
        writeFailed = true;
    return ok && !overLimit;
}

bool UnzipStream::PutByte(BYTE b)
{
    WindowBase()[outPos++] = b;
    if (outPos == flushedPos + windowSize)
        return FlushHalf();
    return true;
}

bool UnzipStream::CopyMatch(std::size_t distance, std::size_t length)
{
    BYTE* const base = WindowBase();
    const std::size_t end = WindowEnd();
    const std::size_t mask = end - 1;
    std::size_t from = (outPos - distance) & mask;
    while (length > 0) {
        // Runs that stop at the end of the source, of the half being filled, or of the match.
        const std::size_t room = flushedPos + windowSize - outPos;
        std::size_t run = std::min({length, room, end - from});
        if (distance >= run) {
            std::memcpy(base + outPos, base + from, run);
        } else if (distance == 1) {
            std::memset(base + outPos, base[from], run);
        } else {
            for (std::size_t i = 0; i < run; ++i)
                base[outPos + i] = base[from + i];
        }
        outPos += run;
        length -= run;
        from = (from + run) & mask;
        if (outPos == flushedPos + windowSize && !FlushHalf())
            return false;
    }
    return true;
}
