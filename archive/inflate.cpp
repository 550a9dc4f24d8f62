// Inflate and Deflate64.
//
// State while a block is decoded: the stream's bit buffer (bitCount valid bits, least
// significant first), its input pointers (unread bytes between inNext and inEnd), and its output
// window (outPos inside the half that starts at flushedPos). The fast loop copies these into
// locals and runs while at least FastInputMargin input bytes and FastOutputMargin bytes of the
// half are left, so it needs no checks but those of the data; the careful loop handles the rest
// one symbol at a time through the stream's own refill and flush.
#include "archive/inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "archive/hufftable.h"

// ---- constants (RFC 1951 3.2.5 and 3.2.6, APPNOTE 5.3 for Deflate64) ----

namespace inflatedetail {

constexpr unsigned LitLenCodes = 288;
constexpr unsigned DistCodes = 32;
constexpr unsigned MaxCodeBits = 15;
constexpr unsigned FixedLitBits = 7, FixedDistBits = 5;
constexpr unsigned DynamicLitBits = 9, DynamicDistBits = 6, CodeLengthBits = 7;
constexpr std::size_t DeflateWindow = 32768, Deflate64Window = 65536;

constexpr std::array<std::uint16_t, 29> LengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 32> DistBase = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> DistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8,
    9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which the code-length code's lengths are sent.
constexpr std::array<std::uint8_t, 19> CodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Worst case of one fast-loop round: two refills of at most 7 bytes each, each loading 8 bytes.
constexpr std::ptrdiff_t FastInputMargin = 16;
// A deflate match (258) plus the 8-byte word the copy may write past it.
constexpr std::size_t FastOutputMargin = 258 + 8;
static_assert(MaxCodeBits + 16 <= 56, "a length code and its extra bits fit one refill");
static_assert(MaxCodeBits + 14 <= 56, "a distance code and its extra bits fit one refill");

struct SymbolSets {
    std::array<std::uint32_t, LitLenCodes> litLen{};
    std::array<std::uint32_t, DistCodes> dist{};
};

constexpr SymbolSets MakeSymbols(bool deflate64)
{
    SymbolSets s{};
    for (unsigned i = 0; i < 256; ++i)
        s.litLen[i] = HuffEntry(HuffLiteral, i);
    s.litLen[256] = HuffEntry(HuffEnd, 0);
    for (unsigned i = 0; i < 29; ++i)
        s.litLen[257 + i] = HuffEntry(HuffBase, LengthBase[i], LengthExtra[i]);
    if (deflate64)
        s.litLen[285] = HuffEntry(HuffBase, 3, 16);
    s.litLen[286] = s.litLen[287] = HuffEntry(HuffInvalid, 0);
    for (unsigned i = 0; i < DistCodes; ++i)
        s.dist[i] = HuffEntry(HuffBase, DistBase[i], DistExtra[i]);
    if (!deflate64)
        s.dist[30] = s.dist[31] = HuffEntry(HuffInvalid, 0);
    return s;
}
constexpr SymbolSets DeflateSymbols = MakeSymbols(false);
constexpr SymbolSets Deflate64Symbols = MakeSymbols(true);

constexpr std::array<std::uint32_t, 19> MakeCodeLengthSymbols()
{
    std::array<std::uint32_t, 19> s{};
    for (unsigned i = 0; i < 19; ++i)
        s[i] = HuffEntry(HuffLiteral, i);
    return s;
}
constexpr auto CodeLengthSymbols = MakeCodeLengthSymbols();

struct InflateTables {
    HuffTable litLen, dist, codeLength;
    HuffTable fixedLitLen, fixedDist;
    bool fixedBuilt = false;
};

struct Decoder {
    UnzipStream& s;
    const SymbolSets& symbols;
    InflateFault fault = InflateFault::None;
    std::unique_ptr<InflateTables> tables = std::make_unique<InflateTables>();

    DecodeResult Fail(DecodeResult r, InflateFault why)
    {
        fault = why;
        return r;
    }
};

std::uint64_t Load64(const BYTE* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// One symbol through the careful bit reader.
std::uint32_t DecodeSymbol(UnzipStream& s, const HuffTable& t)
{
    s.NeedBits(MaxCodeBits);
    std::uint32_t e = t.entry[s.bitBuf & ((1u << t.lookupBits) - 1)];
    if (HuffKindOf(e) == HuffLink) {
        s.DropBits(t.lookupBits);
        e = t.entry[HuffValue(e) + (s.bitBuf & ((1u << HuffExtraBits(e)) - 1))];
    }
    s.DropBits(HuffCodeBits(e));
    return e;
}

// ---- blocks ----

DecodeResult StoredBlock(Decoder& d)
{
    UnzipStream& s = d.s;
    s.AlignToByte();
    const unsigned len = s.GetBits(16);
    const unsigned nlen = s.GetBits(16);
    if (s.InputOverrun())
        return DecodeInputExhausted;
    if (nlen != (~len & 0xFFFFu))
        return d.Fail(DecodeBadData, InflateFault::StoredLength);
    std::size_t left = len;
    while (left > 0) {
        if (s.stopRequested)
            return DecodeStopped;
        if (s.bitCount >= 8) {
            // Whole bytes still held in the bit buffer come first.
            const BYTE b = static_cast<BYTE>(s.GetBits(8));
            if (s.InputOverrun())
                return DecodeInputExhausted;
            if (!s.PutByte(b))
                return DecodeWriteFailed;
            --left;
            continue;
        }
        if (s.inNext == s.inEnd && !s.RefillInput())
            return DecodeInputExhausted;
        const std::size_t room = s.flushedPos + s.windowSize - s.outPos;
        std::size_t run = std::min<std::size_t>({left, static_cast<std::size_t>(s.inEnd - s.inNext), room});
        std::memcpy(s.window.data() + s.outPos, s.inNext, run);
        s.inNext += run;
        s.outPos += run;
        left -= run;
        if (run == room && !s.FlushHalf())
            return DecodeWriteFailed;
    }
    return DecodeOk;
}

// Reads the code lengths of a dynamic block and builds its two tables.
DecodeResult ReadDynamicTables(Decoder& d)
{
    UnzipStream& s = d.s;
    InflateTables& t = *d.tables;
    const unsigned nlit = s.GetBits(5) + 257;
    const unsigned ndist = s.GetBits(5) + 1;
    const unsigned nclen = s.GetBits(4) + 4;
    std::array<std::uint8_t, 19> clen{};
    for (unsigned i = 0; i < nclen; ++i)
        clen[CodeLengthOrder[i]] = static_cast<std::uint8_t>(s.GetBits(3));
    if (s.InputOverrun())
        return DecodeInputExhausted;
    if (BuildHuffTable(t.codeLength, clen, CodeLengthSymbols, CodeLengthBits, 7) != HuffComplete)
        return d.Fail(DecodeBadData, InflateFault::CodeLengthCode);

    std::array<std::uint8_t, LitLenCodes + DistCodes> lens{};
    const unsigned total = nlit + ndist;
    unsigned i = 0;
    std::uint8_t previous = 0;
    while (i < total) {
        if (s.InputOverrun())
            return DecodeInputExhausted;
        const unsigned sym = HuffValue(DecodeSymbol(s, t.codeLength));
        if (sym < 16) {
            lens[i++] = previous = static_cast<std::uint8_t>(sym);
            continue;
        }
        unsigned repeat;
        std::uint8_t value = 0;
        if (sym == 16) {
            repeat = 3 + s.GetBits(2);
            value = previous;
            if (i + repeat > total)
                return d.Fail(DecodeBadTables, InflateFault::RepeatPastCount);
        } else if (sym == 17) {
            repeat = 3 + s.GetBits(3);
            if (i + repeat > total)
                return d.Fail(DecodeBadTables, InflateFault::RepeatPastCount);
        } else {
            repeat = 11 + s.GetBits(7);
            if (i + repeat > total)
                return d.Fail(DecodeBadData, InflateFault::ZeroRunPastCount);
        }
        std::fill_n(lens.begin() + i, repeat, value);
        i += repeat;
        previous = value;
    }
    if (s.InputOverrun())
        return DecodeInputExhausted;

    const std::span<const std::uint8_t> lit(lens.data(), nlit);
    const std::span<const std::uint8_t> dist(lens.data() + nlit, ndist);
    if (BuildHuffTable(t.litLen, lit, d.symbols.litLen, DynamicLitBits, MaxCodeBits) != HuffComplete ||
        t.litLen.lookupBits == 0)
        return d.Fail(DecodeBadData, InflateFault::LiteralCode);
    const HuffBuildResult r = BuildHuffTable(t.dist, dist, d.symbols.dist, DynamicDistBits, MaxCodeBits);
    const bool literalsOnly = nlit < 258;
    if (r > HuffIncomplete || (t.dist.lookupBits == 0 && !literalsOnly))
        return d.Fail(DecodeBadData, InflateFault::DistanceCode);
    if (t.dist.lookupBits == 0) {
        // Only literals: every distance lookup lands on an invalid entry.
        t.dist.lookupBits = 1;
        t.dist.entry[0] = t.dist.entry[1] = HuffEntry(HuffInvalid, 0) | 1u;
    }
    return DecodeOk;
}

DecodeResult BuildFixedTables(Decoder& d)
{
    InflateTables& t = *d.tables;
    if (t.fixedBuilt)
        return DecodeOk;
    std::array<std::uint8_t, LitLenCodes> lit{};
    std::fill(lit.begin(), lit.begin() + 144, 8);
    std::fill(lit.begin() + 144, lit.begin() + 256, 9);
    std::fill(lit.begin() + 256, lit.begin() + 280, 7);
    std::fill(lit.begin() + 280, lit.end(), 8);
    std::array<std::uint8_t, DistCodes> dist{};
    dist.fill(5);
    const HuffBuildResult r = BuildHuffTable(t.fixedLitLen, lit, d.symbols.litLen, FixedLitBits, MaxCodeBits);
    if (r != HuffComplete)
        return static_cast<DecodeResult>(r);
    if (BuildHuffTable(t.fixedDist, dist, d.symbols.dist, FixedDistBits, MaxCodeBits) > HuffIncomplete)
        return DecodeBadData;
    t.fixedBuilt = true;
    return DecodeOk;
}

// The fast loop. Answers true when it stopped at the end of the block (done) or at bad data
// (result set); false when it ran out of margin and the careful loop must go on.
bool FastCodes(Decoder& d, const HuffTable& lit, const HuffTable& dist, bool& done, DecodeResult& result)
{
    UnzipStream& s = d.s;
    const BYTE* in = s.inNext;
    const BYTE* const inLimit = s.inEnd - FastInputMargin;
    std::uint64_t bb = s.bitBuf;
    unsigned bc = s.bitCount;
    BYTE* const win = s.window.data();
    std::size_t pos = s.outPos;
    const std::size_t halfEnd = s.flushedPos + s.windowSize;
    const std::size_t posLimit = halfEnd - FastOutputMargin;
    const std::uint64_t litMask = (1u << lit.lookupBits) - 1;
    const std::uint64_t distMask = (1u << dist.lookupBits) - 1;
    bool stopped = false;

    while (in <= inLimit && pos <= posLimit) {
        bb |= Load64(in) << bc;
        in += (63 - bc) >> 3;
        bc |= 56;
        std::uint32_t e = lit.entry[bb & litMask];
        if (HuffKindOf(e) == HuffLink) {
            bb >>= lit.lookupBits;
            bc -= lit.lookupBits;
            e = lit.entry[HuffValue(e) + (bb & ((1u << HuffExtraBits(e)) - 1))];
        }
        bb >>= HuffCodeBits(e);
        bc -= HuffCodeBits(e);
        const HuffKind kind = HuffKindOf(e);
        if (kind == HuffLiteral) {
            win[pos++] = static_cast<BYTE>(HuffValue(e));
            continue;
        }
        if (kind != HuffBase) {
            if (kind == HuffEnd)
                done = true;
            else
                result = d.Fail(DecodeBadData, InflateFault::InvalidSymbol);
            stopped = true;
            break;
        }
        const unsigned lenExtra = HuffExtraBits(e);
        const std::size_t length = HuffValue(e) + (bb & ((1u << lenExtra) - 1));
        bb >>= lenExtra;
        bc -= lenExtra;

        bb |= Load64(in) << bc;
        in += (63 - bc) >> 3;
        bc |= 56;
        e = dist.entry[bb & distMask];
        if (HuffKindOf(e) == HuffLink) {
            bb >>= dist.lookupBits;
            bc -= dist.lookupBits;
            e = dist.entry[HuffValue(e) + (bb & ((1u << HuffExtraBits(e)) - 1))];
        }
        bb >>= HuffCodeBits(e);
        bc -= HuffCodeBits(e);
        if (HuffKindOf(e) != HuffBase) {
            result = d.Fail(DecodeBadData, InflateFault::InvalidSymbol);
            stopped = true;
            break;
        }
        const unsigned distExtra = HuffExtraBits(e);
        const std::size_t distance = HuffValue(e) + (bb & ((1u << distExtra) - 1));
        bb >>= distExtra;
        bc -= distExtra;

        if (distance > pos || length + 8 > halfEnd - pos) {
            // The source wraps round the window, or the match runs past this half: careful copy.
            s.inNext = in;
            s.bitBuf = bb & ((1ull << bc) - 1);
            s.bitCount = bc;
            s.outPos = pos;
            if (!s.CopyMatch(distance, length)) {
                result = DecodeWriteFailed;
                return true;
            }
            return false;
        }
        BYTE* dst = win + pos;
        const BYTE* src = dst - distance;
        pos += length;
        if (distance >= 8) {
            BYTE* const end = dst + length;
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < end);
        } else if (distance == 1) {
            std::memset(dst, *src, length);
        } else {
            for (std::size_t k = 0; k < length; ++k)
                dst[k] = src[k];
        }
    }
    s.inNext = in;
    s.bitBuf = bb & ((1ull << bc) - 1);
    s.bitCount = bc;
    s.outPos = pos;
    return stopped;
}

// The careful loop body: one symbol.
DecodeResult CarefulCode(Decoder& d, const HuffTable& lit, const HuffTable& dist, bool& done)
{
    UnzipStream& s = d.s;
    std::uint32_t e = DecodeSymbol(s, lit);
    const HuffKind kind = HuffKindOf(e);
    if (kind == HuffLiteral)
        return s.PutByte(static_cast<BYTE>(HuffValue(e))) ? DecodeOk : DecodeWriteFailed;
    if (kind == HuffEnd) {
        done = true;
        return DecodeOk;
    }
    if (kind != HuffBase)
        return d.Fail(DecodeBadData, InflateFault::InvalidSymbol);
    const std::size_t length = HuffValue(e) + s.GetBits(HuffExtraBits(e));
    e = DecodeSymbol(s, dist);
    if (HuffKindOf(e) != HuffBase)
        return d.Fail(DecodeBadData, InflateFault::InvalidSymbol);
    const std::size_t distance = HuffValue(e) + s.GetBits(HuffExtraBits(e));
    if (s.InputOverrun())
        return DecodeInputExhausted;
    return s.CopyMatch(distance, length) ? DecodeOk : DecodeWriteFailed;
}

DecodeResult DecodeCodes(Decoder& d, const HuffTable& lit, const HuffTable& dist)
{
    UnzipStream& s = d.s;
    bool done = false;
    for (;;) {
        if (s.stopRequested)
            return DecodeStopped;
        if (s.InputOverrun())
            return DecodeInputExhausted;
        if (s.inEnd - s.inNext < FastInputMargin && !s.inputExhausted)
            s.RefillInput();
        if (s.inEnd - s.inNext >= FastInputMargin &&
            s.outPos + FastOutputMargin <= s.flushedPos + s.windowSize) {
            DecodeResult result = DecodeOk;
            if (FastCodes(d, lit, dist, done, result)) {
                if (result != DecodeOk || done)
                    return result;
            }
            if (s.outPos == s.flushedPos + s.windowSize && !s.FlushHalf())
                return DecodeWriteFailed;
            continue;
        }
        const DecodeResult r = CarefulCode(d, lit, dist, done);
        if (r != DecodeOk || done)
            return r;
    }
}

}  // namespace inflatedetail

// ---- public ----

DecodeResult Inflate(UnzipStream& s, bool deflate64, InflateFault* fault)
{
    using namespace inflatedetail;
    Decoder d{s, deflate64 ? Deflate64Symbols : DeflateSymbols};
    s.ResetInput();
    DecodeResult result = DecodeOk;
    for (bool last = false; !last && result == DecodeOk;) {
        if (s.stopRequested) {
            result = DecodeStopped;
            break;
        }
        last = s.GetBits(1) != 0;
        const unsigned type = s.GetBits(2);
        if (s.InputOverrun()) {
            result = DecodeInputExhausted;
            break;
        }
        if (type == 0) {
            result = StoredBlock(d);
        } else if (type == 1) {
            result = BuildFixedTables(d);
            if (result == DecodeOk)
                result = DecodeCodes(d, d.tables->fixedLitLen, d.tables->fixedDist);
        } else if (type == 2) {
            result = ReadDynamicTables(d);
            if (result == DecodeOk)
                result = DecodeCodes(d, d.tables->litLen, d.tables->dist);
        } else {
            result = d.Fail(DecodeBadData, InflateFault::BadBlockType);
        }
    }
    if (result == DecodeOk && s.InputOverrun())
        result = DecodeInputExhausted;
    if (result == DecodeOk && !s.FinishOutput())
        result = DecodeWriteFailed;
    if (fault)
        *fault = d.fault;
    return result;
}
