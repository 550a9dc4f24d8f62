// Explode (ZIP method 6, APPNOTE 5.4).
//
// State: the stream's bit reader and window (32 KB, larger than the 8 KB dictionary), three
// decoding tables, the bytes still to produce. Every table description is checked to give
// exactly the table's number of codes and to build a complete code; every decoded entry is
// checked before use, so bad data ends with DecodeBadData.
#include "archive/explode.h"

#include <algorithm>
#include <array>
#include <memory>

#include "archive/hufftable.h"

namespace explodedetail {

constexpr unsigned LiteralBits = 9, LengthBits = 7;
constexpr std::uint64_t WideDistanceAbove = 200000;   // packed size from which 8 lookup bits are used
constexpr unsigned MaxCodeBits = 16;                  // a description's low nibble + 1

struct Tables {
    HuffTable literal, length, distance;
};

constexpr std::array<std::uint32_t, 256> MakeSymbols()
{
    std::array<std::uint32_t, 256> s{};
    for (unsigned i = 0; i < 256; ++i)
        s[i] = HuffEntry(HuffLiteral, i);
    return s;
}
constexpr auto Symbols = MakeSymbols();

// Reads one code description: a byte with the number of following bytes - 1; each following
// byte gives (high nibble + 1) codes of (low nibble + 1) bits. Builds it into table.
DecodeResult ReadTable(UnzipStream& s, HuffTable& table, unsigned codes, unsigned lookupBits)
{
    std::array<std::uint8_t, 256> lengths{};
    const unsigned bytes = s.GetBits(8) + 1;
    unsigned filled = 0;
    for (unsigned i = 0; i < bytes; ++i) {
        const unsigned b = s.GetBits(8);
        const unsigned count = (b >> 4) + 1, bits = (b & 15) + 1;
        if (filled + count > codes)
            return DecodeBadData;
        std::fill_n(lengths.begin() + filled, count, static_cast<std::uint8_t>(bits));
        filled += count;
    }
    if (s.InputOverrun())
        return DecodeInputExhausted;
    if (filled != codes)
        return DecodeBadData;
    const std::span<const std::uint8_t> lens(lengths.data(), codes);
    if (BuildHuffTable(table, lens, Symbols, lookupBits, MaxCodeBits) != HuffComplete)
        return DecodeBadData;
    return DecodeOk;
}

// One symbol of a code read with inverted bits.
unsigned DecodeInverted(UnzipStream& s, const HuffTable& t, bool& bad)
{
    s.NeedBits(MaxCodeBits);
    std::uint64_t bits = ~s.bitBuf;
    std::uint32_t e = t.entry[bits & ((1u << t.lookupBits) - 1)];
    if (HuffKindOf(e) == HuffLink) {
        s.DropBits(t.lookupBits);
        bits >>= t.lookupBits;
        e = t.entry[HuffValue(e) + (bits & ((1u << HuffExtraBits(e)) - 1))];
    }
    if (HuffKindOf(e) != HuffLiteral) {
        bad = true;
        return 0;
    }
    s.DropBits(HuffCodeBits(e));
    return HuffValue(e);
}

}  // namespace explodedetail

DecodeResult Explode(UnzipStream& s, WORD flags, std::uint64_t unpackedSize)
{
    using namespace explodedetail;
    s.ResetInput();
    const bool literalTable = (flags & 4) != 0;
    const bool bigDictionary = (flags & 2) != 0;
    const unsigned lowDistanceBits = bigDictionary ? 7 : 6;
    const unsigned minMatch = literalTable ? 3 : 2;
    const unsigned distanceBits = s.packedSize > WideDistanceAbove ? 8 : 7;

    auto tables = std::make_unique_for_overwrite<Tables>();   // built before use (see HuffTable)
    DecodeResult r = DecodeOk;
    if (literalTable)
        r = ReadTable(s, tables->literal, 256, LiteralBits);
    if (r == DecodeOk)
        r = ReadTable(s, tables->length, 64, LengthBits);
    if (r == DecodeOk)
        r = ReadTable(s, tables->distance, 64, distanceBits);
    if (r != DecodeOk)
        return r;

    std::uint64_t left = unpackedSize;
    bool bad = false;
    while (left > 0) {
        if (s.stopRequested)
            return DecodeStopped;
        if (s.InputOverrun())
            return DecodeInputExhausted;
        if (s.GetBits(1)) {
            const unsigned literal = literalTable ? DecodeInverted(s, tables->literal, bad) : s.GetBits(8);
            if (bad)
                return DecodeBadData;
            if (!s.PutByte(static_cast<BYTE>(literal)))
                return DecodeWriteFailed;
            --left;
            continue;
        }
        const unsigned low = s.GetBits(lowDistanceBits);
        const unsigned high = DecodeInverted(s, tables->distance, bad);
        const unsigned code = DecodeInverted(s, tables->length, bad);
        if (bad)
            return DecodeBadData;
        std::size_t length = code + minMatch;
        if (code == 63)
            length += s.GetBits(8);
        const std::size_t distance = (static_cast<std::size_t>(high) << lowDistanceBits) + low + 1;
        length = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
        if (!s.CopyMatch(distance, length))
            return DecodeWriteFailed;
        left -= length;
    }
    if (s.stopRequested)
        return DecodeStopped;
    if (!s.FinishOutput())
        return DecodeWriteFailed;
    return s.InputOverrun() ? DecodeInputExhausted : DecodeOk;
}
