// Unshrink (ZIP method 1, APPNOTE 5.1).
//
// State: for every code from 257 a prefix code and a suffix byte; a free code has the prefix
// FreeCode. Expanding a code walks its prefix chain onto a stack; a chain longer than the
// table (only possible with damaged data, which can link codes in a ring) is bad data.
// The bit budget (packed size x 8 - 9 after the first code) bounds the number of codes read.
#include "archive/unshrink.h"

#include <array>
#include <cstdint>
#include <memory>

namespace unshrinkdetail {

constexpr unsigned Codes = 8192;          // codes of up to 13 bits
constexpr unsigned FirstFree = 257;
constexpr unsigned Control = 256;
constexpr unsigned MinWidth = 9, MaxWidth = 13;
constexpr std::uint16_t FreeCode = 0xFFFF;

struct CodeTable {
    std::array<std::uint16_t, Codes> prefix{};
    std::array<BYTE, Codes> suffix{};
    std::array<BYTE, Codes> stack{};
    unsigned nextFree = FirstFree;        // lowest code that may be free

    void Reset()
    {
        prefix.fill(FreeCode);
        nextFree = FirstFree;
    }
    // Frees every code that is not the prefix of another code.
    void PartialClear()
    {
        std::array<bool, Codes> isPrefix{};
        for (unsigned c = FirstFree; c < Codes; ++c)
            if (prefix[c] != FreeCode)
                isPrefix[prefix[c]] = true;
        for (unsigned c = FirstFree; c < Codes; ++c)
            if (!isPrefix[c])
                prefix[c] = FreeCode;
        nextFree = FirstFree;
    }
    // The next free code at or above nextFree; Codes when none is left.
    unsigned FindFree()
    {
        while (nextFree < Codes && prefix[nextFree] != FreeCode)
            ++nextFree;
        return nextFree;
    }
};

}  // namespace unshrinkdetail

DecodeResult Unshrink(UnzipStream& s)
{
    using namespace unshrinkdetail;
    s.ResetInput();
    auto t = std::make_unique<CodeTable>();
    t->Reset();
    unsigned width = MinWidth;
    std::int64_t budget = static_cast<std::int64_t>(s.packedSize) * 8 - MinWidth;

    unsigned previous = s.GetBits(width);
    BYTE first = static_cast<BYTE>(previous);
    if (!s.PutByte(first))
        return DecodeWriteFailed;

    while (!s.stopRequested && budget >= static_cast<std::int64_t>(width)) {
        if (s.InputOverrun())
            return DecodeInputExhausted;
        unsigned code = s.GetBits(width);
        if (code == Control) {
            const unsigned what = s.GetBits(width);
            budget -= 2 * width;
            if (what == 1) {
                if (++width > MaxWidth)
                    return DecodeBadData;
            } else if (what == 2) {
                t->PartialClear();
            } else {
                return DecodeBadData;
            }
            continue;
        }
        budget -= width;
        const unsigned current = code;
        // Expand onto the stack, last byte first.
        unsigned depth = 0;
        if (code >= FirstFree && t->prefix[code] == FreeCode) {
            // The code being defined now: the previous string plus its own first byte.
            t->stack[depth++] = first;
            code = previous;
        }
        while (code >= FirstFree) {
            if (depth >= Codes - 1 || t->prefix[code] == FreeCode)
                return DecodeBadData;
            t->stack[depth++] = t->suffix[code];
            code = t->prefix[code];
        }
        first = static_cast<BYTE>(code);
        t->stack[depth++] = first;
        while (depth > 0)
            if (!s.PutByte(t->stack[--depth]))
                return DecodeWriteFailed;
        const unsigned slot = t->FindFree();
        if (slot < Codes) {
            t->prefix[slot] = static_cast<std::uint16_t>(previous);
            t->suffix[slot] = first;
            ++t->nextFree;
        }
        previous = current;
    }
    if (s.stopRequested)
        return DecodeStopped;
    return s.FinishOutput() ? DecodeOk : DecodeWriteFailed;
}
