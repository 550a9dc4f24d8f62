// Inflate and Deflate64.
//
// State while a block is decoded: the stream's bit buffer (bitCount valid bits, least
// significant first), its input pointers (unread bytes between inNext and inEnd), and its output
// window (outPos inside the half that starts at flushedPos). The fast loop copies these into
// locals and runs while at least FastInputMargin input bytes are left and outPos is inside the
// half, so it needs no checks but those of the data: a round may write up to FastOutputMargin
// bytes past the half's end (the stream's spill), and the half is flushed after the loop. The
// careful loop handles the rest one symbol at a time through the stream's own refill and flush.
//
// The literal/length tables are read 11 bits at a time (9 for the fixed code), so that nearly
// every code is found in the root table. After a root table is built, its entries are made
// richer for the loops (JoinRootEntries): where a literal's code leaves room in the lookup bits
// for a second literal's whole code, the entry carries both (HuffLiteralPair); where a length's
// code and its extra bits fit, the entry carries the length itself (no extra bits left to read).
// The other lengths with extra bits keep a kind of their own (HuffBaseThenExtra) that the fast
// loop meets off its common path, like links and the end of block.
#include "archive/inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "archive/hufftable.h"
#include "foundation/cpufeatures.h"

// ---- constants (RFC 1951 3.2.5 and 3.2.6, APPNOTE 5.3 for Deflate64) ----

namespace inflatedetail {

constexpr unsigned LitLenCodes = 288;
constexpr unsigned DistCodes = 32;
constexpr unsigned MaxCodeBits = 15;
constexpr unsigned FixedLitBits = 9, FixedDistBits = 5;
constexpr unsigned DynamicLitBits = 11, DynamicDistBits = 8, CodeLengthBits = 7;
// A dynamic code whose sub-tables would not fit beside an 11-bit root is read 9 bits at a time.
constexpr unsigned NarrowLitBits = 9, NarrowDistBits = 6;
constexpr unsigned MaxRootBits = 11;
constexpr std::size_t DeflateWindow = 32768, Deflate64Window = 65536;

constexpr std::array<std::uint16_t, 29> LengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The first length symbol whose length takes extra bits.
constexpr unsigned FirstLengthWithExtra = 257 + 8;
static_assert(LengthExtra[7] == 0 && LengthExtra[8] == 1);
constexpr std::array<std::uint16_t, 32> DistBase = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> DistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8,
    9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
static_assert(DistBase[29] + (1u << DistExtra[29]) - 1 == DeflateWindow &&
                  DistBase[31] + (1u << DistExtra[31]) - 1 == Deflate64Window,
              "the farthest distance of each format is its window");
// The order in which the code-length code's lengths are sent.
constexpr std::array<std::uint8_t, 19> CodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Worst case of one fast-loop round: two refills of at most 7 bytes each, each loading 8 bytes
// (RefillLoad, below).
constexpr std::ptrdiff_t FastInputMargin = 16;
// The copies move 16-byte words, three at first, so they may write up to 47 bytes past a match's end.
constexpr std::size_t CopyWord = 48;
static_assert(CopyWord <= UnzipWriteSlack, "the stream clears the window this far past the output");
// One round of the fast loop: three literal entries of two bytes each, then a deflate match
// and the word its copy may write past it.
constexpr std::size_t MaxDeflateLength = LengthBase[28];
constexpr std::size_t FastOutputMargin = 3 * 2 + MaxDeflateLength + CopyWord;
static_assert(FastOutputMargin <= UnzipWindowSpill, "a round that starts inside a half ends inside the spill");
static_assert(MaxCodeBits + 16 <= 56, "a length code and its extra bits fit one refill");
constexpr unsigned MaxDistanceExtraBits = DistExtra[31];
static_assert(MaxCodeBits + MaxDistanceExtraBits <= 56, "a distance code and its extra bits fit one refill");

// The extra bits of an entry whose code bits take them in, from the bits that were held when it
// was read: they follow the code, so that the bit buffer is shifted once per entry and the next
// code's lookup waits for one shift, not two.
constexpr unsigned TakenExtraBits(std::uint32_t e, std::uint64_t held)
{
    const unsigned all = HuffCodeBits(e), extra = HuffExtraBits(e);
    return static_cast<unsigned>((held & ((1ull << all) - 1)) >> (all - extra));
}
static_assert(TakenExtraBits(HuffEntry(HuffBase, 1025, 9) + 9 + 5,
                             (1ull << 14) | (0b1'0110'1100 << 5) | 0b10101) == 0b1'0110'1100,
              "an entry's extra bits follow its code");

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
        s.litLen[257 + i] = HuffEntry(LengthExtra[i] ? HuffBaseThenExtra : HuffBase, LengthBase[i], LengthExtra[i]);
    if (deflate64)
        s.litLen[285] = HuffEntry(HuffBaseThenExtra, 3, 16);
    s.litLen[286] = s.litLen[287] = HuffEntry(HuffInvalid, 0);
    // A distance's entry consumes its extra bits with its code (see TakenExtraBits).
    for (unsigned i = 0; i < DistCodes; ++i)
        s.dist[i] = HuffEntry(HuffBase, DistBase[i], DistExtra[i]) + DistExtra[i];
    if (!deflate64)
        s.dist[30] = s.dist[31] = HuffEntry(HuffInvalid, 0);
    return s;
}
constexpr SymbolSets DeflateSymbols = MakeSymbols(false);
constexpr SymbolSets Deflate64Symbols = MakeSymbols(true);

// The code-length code's repeats (symbols 16, 17 and 18): how many bits their count takes, and
// the count those bits add to.
constexpr std::array<std::uint8_t, 3> RepeatBits = {2, 3, 7};
constexpr std::array<std::uint8_t, 3> RepeatBase = {3, 3, 11};

// A repeat's entry takes in the bits of its count, like a distance's its extra bits.
constexpr std::array<std::uint32_t, 19> MakeCodeLengthSymbols()
{
    std::array<std::uint32_t, 19> s{};
    for (unsigned i = 0; i < 16; ++i)
        s[i] = HuffEntry(HuffLiteral, i);
    for (unsigned i = 16; i < 19; ++i)
        s[i] = HuffEntry(HuffLiteral, i, RepeatBits[i - 16]) + RepeatBits[i - 16];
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
    bool deflate64 = false;
    InflateLoop loop = InflateLoop::Best;
    InflateFault fault = InflateFault::None;
    // Not cleared: a member builds only the tables its blocks use (see HuffTable).
    std::unique_ptr<InflateTables> tables = std::make_unique_for_overwrite<InflateTables>();

    DecodeResult Fail(DecodeResult r, InflateFault why)
    {
        fault = why;
        return r;
    }
};

inline std::uint64_t Load64(const BYTE* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

inline void Store64(BYTE* p, std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Drops an entry's code bits from a local bit buffer (the fast loops'). Its bit count is kept
// modulo 64 (its bits above the sixth are never read), so the shift and the count take the entry
// as it is: its low six bits are its code bits, and the shift needs no mask, which keeps the
// chain from one table entry to the next one instruction shorter.
inline void Consume(std::uint32_t e, std::uint64_t& bb, unsigned& bc)
{
    bb >>= (e & 63u);
    bc -= e;
}

// Refills the bit buffer to at least 56 bits without a branch: it loads the next RefillLoad
// bytes above the bits held and advances by the whole bytes that fitted. bc counts modulo 64.
constexpr std::ptrdiff_t RefillLoad = sizeof(std::uint64_t);
static_assert(FastInputMargin >= (RefillLoad - 1) + RefillLoad, "a round's second refill loads inside the margin");
inline void Refill(const BYTE*& in, std::uint64_t& bb, unsigned& bc)
{
    bb |= Load64(in) << (bc & 63u);
    in += (~bc & 63u) >> 3;   // (63 - bits held) / 8
    bc |= 56;
}

// Hands a local bit buffer back to the stream: the count modulo 64 is the bits held, and the
// bits above them (read ahead by a refill, to be read again from in) are cleared.
inline void PutBitsBack(UnzipStream& s, const BYTE* in, std::uint64_t bb, unsigned bc)
{
    bc &= 63;
    s.inNext = in;
    s.bitBuf = bb & ((1ull << bc) - 1);
    s.bitCount = bc;
}

// The entry of the next symbol through the careful bit reader: a link is followed (its root bits
// dropped), the entry's own code bits are left for the caller.
inline std::uint32_t LookUpSymbol(UnzipStream& s, const HuffTable& t)
{
    s.NeedBits(MaxCodeBits);
    std::uint32_t e = t.entry[s.bitBuf & ((1u << t.lookupBits) - 1)];
    if (HuffKindOf(e) == HuffLink) {
        s.DropBits(t.lookupBits);
        e = t.entry[HuffValue(e) + (s.bitBuf & ((1u << HuffExtraBits(e)) - 1))];
    }
    return e;
}

// One symbol through the careful bit reader.
inline std::uint32_t DecodeSymbol(UnzipStream& s, const HuffTable& t)
{
    const std::uint32_t e = LookUpSymbol(s, t);
    s.DropBits(HuffCodeBits(e));
    return e;
}

// Makes the root entries of a literal/length table carry what one lookup can tell: two whole
// literals, or a whole length. Slot i holds the next lookupBits bits of the input, so after an
// entry's code of c bits, slot i >> c is where the next code starts; its entry is known from those
// lookupBits - c bits alone when its own code is no longer than that.
//
// It goes code by code rather than slot by slot: the slots of a code of c bits are its first
// slot (below 2^c, handed over by the table's build) plus every multiple of 2^c, and the next
// code's slot runs through 0, 1, ... over them, so each code's slots are filled by one loop whose
// only choice is a select. A next code's slot lies below 2^(lookupBits - shortest literal), a part
// of the lower half that is kept as it was. A code as long as the lookup bits has one slot and
// nothing to join; nor has a literal that leaves less room than the shortest literal takes (all of
// them, where literals are near eight bits), nor a length without extra bits.
void JoinRootEntries(HuffTable& t, std::span<const std::uint8_t> lengths,
                     std::span<const std::uint16_t> firstSlots)
{
    const unsigned bits = t.lookupBits;
    unsigned shortest = bits;   // the shortest literal code
    for (unsigned sym = 0; sym < 256; ++sym)
        shortest = std::min(shortest, lengths[sym] != 0 ? unsigned{lengths[sym]} : bits);
    // Where no two literal codes fit the lookup bits together, only the lengths are looked at.
    const bool pairs = 2 * shortest <= bits;
    std::array<std::uint32_t, (1u << MaxRootBits) / 2> plain;
    if (pairs)
        std::copy_n(t.entry.begin(), std::size_t{1} << (bits - shortest), plain.begin());
    for (unsigned sym = pairs ? 0 : FirstLengthWithExtra; sym < lengths.size(); ++sym) {
        const unsigned used = lengths[sym];
        if (used == 0 || used >= bits)
            continue;
        const unsigned left = bits - used;
        if (sym < 256 ? left < shortest : sym < FirstLengthWithExtra)
            continue;   // a literal that no literal's code fits beside, the end, or a length without extra bits
        const unsigned first = firstSlots[sym];
        const std::uint32_t e = t.entry[first];
        const unsigned nexts = 1u << left;
        if (HuffKindOf(e) == HuffLiteral) {
            const std::uint32_t pairBase = HuffEntry(HuffLiteralPair, HuffValue(e)) | used;
            for (unsigned j = 0; j < nexts; ++j) {
                const std::uint32_t next = plain[j];
                const bool joins = HuffKindOf(next) == HuffLiteral && HuffCodeBits(next) <= left;
                const std::uint32_t pair = pairBase + ((HuffValue(next) << 24) | HuffCodeBits(next));
                t.entry[first | (j << used)] = joins ? pair : e;
            }
        } else if (HuffKindOf(e) == HuffBaseThenExtra && HuffExtraBits(e) <= left) {
            const unsigned extra = HuffExtraBits(e);
            const std::uint32_t whole = HuffEntry(HuffBase, HuffValue(e)) | (used + extra);
            for (unsigned j = 0; j < nexts; ++j)
                t.entry[first | (j << used)] = whole + ((j & ((1u << extra) - 1)) << 16);
        }
    }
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
        std::memcpy(s.WindowBase() + s.outPos, s.inNext, run);
        s.inNext += run;
        s.outPos += run;
        left -= run;
        if (run == room && !s.FlushHalf())
            return DecodeWriteFailed;
    }
    return DecodeOk;
}

// How many lengths a code-length symbol puts down, before the bits of a repeat's count.
constexpr std::array<std::uint8_t, 19> CodeLengthCount = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, RepeatBase[0], RepeatBase[1], RepeatBase[2]};
// Room past the lengths' count that PutCodeLengths may write to.
constexpr std::size_t CodeLengthSlack = 16;

// Puts one code-length symbol (sym, with the bits of its count for a repeat) at lens[i] on; the
// fault when a repeat runs past the lengths' count. A length and a repeat go one way, so that the
// processor need not guess which comes next: sixteen copies of the value are stored (into the
// slack past the count, where need be) and i moves by the count; what lies past it is written
// again by the symbols that follow.
inline InflateFault PutCodeLengths(std::span<std::uint8_t> lens, unsigned& i, std::uint8_t& previous, unsigned sym,
                                   unsigned countBits)
{
    const unsigned count = CodeLengthCount[sym] + countBits;
    if (i + count > lens.size()) [[unlikely]]
        return sym == 18 ? InflateFault::ZeroRunPastCount : InflateFault::RepeatPastCount;
    // A length, the previous length (16) or a zero (17 and 18), chosen by masks.
    const unsigned isLength = 0u - unsigned{sym < 16}, isPrevious = 0u - unsigned{sym == 16};
    const std::uint8_t value =
        static_cast<std::uint8_t>((sym & isLength) | (previous & isPrevious));
    std::memset(lens.data() + i, value, CodeLengthSlack);
    if (count > CodeLengthSlack) [[unlikely]]
        std::memset(lens.data() + i + CodeLengthSlack, value, count - CodeLengthSlack);
    i += count;
    previous = value;
    return InflateFault::None;
}

// Reads the lengths of a dynamic block's two codes into lens, which is followed by CodeLengthSlack
// bytes of room. While RefillLoad bytes of input are left, the bits come through a local buffer
// refilled without a branch (a code of at most 7 bits and its count's 7 bits fit one refill); the
// last bytes go through the careful bit reader.
DecodeResult ReadCodeLengths(Decoder& d, std::span<std::uint8_t> lens)
{
    static_assert(CodeLengthBits + RepeatBits[2] <= 56, "a code-length code and its count fit one refill");
    static_assert(CodeLengthBits + RepeatBits[2] <= MaxCodeBits,
                  "the careful reader holds a code and its count");
    UnzipStream& s = d.s;
    const HuffTable& t = d.tables->codeLength;
    const std::uint64_t mask = (1u << t.lookupBits) - 1;
    unsigned i = 0;
    std::uint8_t previous = 0;
    InflateFault fault = InflateFault::None;
    while (i < lens.size() && fault == InflateFault::None) {
        if (s.inEnd - s.inNext >= RefillLoad) {
            const BYTE* in = s.inNext;
            const BYTE* const inLimit = s.inEnd - RefillLoad;
            std::uint64_t bb = s.bitBuf;
            unsigned bc = s.bitCount;
            do {
                Refill(in, bb, bc);
                const std::uint32_t e = t.entry[bb & mask];
                const unsigned countBits = TakenExtraBits(e, bb);
                Consume(e, bb, bc);
                fault = PutCodeLengths(lens, i, previous, HuffValue(e), countBits);
            } while (i < lens.size() && fault == InflateFault::None && in <= inLimit);
            PutBitsBack(s, in, bb, bc);
            continue;
        }
        if (s.InputOverrun())
            return DecodeInputExhausted;
        const std::uint32_t e = LookUpSymbol(s, t);
        const unsigned countBits = TakenExtraBits(e, s.bitBuf);
        s.DropBits(HuffCodeBits(e));
        fault = PutCodeLengths(lens, i, previous, HuffValue(e), countBits);
    }
    if (fault == InflateFault::ZeroRunPastCount)
        return d.Fail(DecodeBadData, fault);
    if (fault != InflateFault::None)
        return d.Fail(DecodeBadTables, fault);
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

    std::array<std::uint8_t, LitLenCodes + DistCodes + CodeLengthSlack> lens{};
    if (const DecodeResult r = ReadCodeLengths(d, std::span(lens.data(), nlit + ndist)); r != DecodeOk)
        return r;
    if (s.InputOverrun())
        return DecodeInputExhausted;

    const std::span<const std::uint8_t> lit(lens.data(), nlit);
    const std::span<const std::uint8_t> dist(lens.data() + nlit, ndist);
    std::array<std::uint16_t, LitLenCodes> firstSlots;
    HuffBuildResult lr =
        BuildHuffTable(t.litLen, lit, d.symbols.litLen, DynamicLitBits, MaxCodeBits, firstSlots);
    if (lr == HuffNoRoom)
        lr =
            BuildHuffTable(t.litLen, lit, d.symbols.litLen, NarrowLitBits, MaxCodeBits, firstSlots);
    if (lr != HuffComplete || t.litLen.lookupBits == 0)
        return d.Fail(DecodeBadData, InflateFault::LiteralCode);
    JoinRootEntries(t.litLen, lit, firstSlots);
    HuffBuildResult r = BuildHuffTable(t.dist, dist, d.symbols.dist, DynamicDistBits, MaxCodeBits);
    if (r == HuffNoRoom)
        r = BuildHuffTable(t.dist, dist, d.symbols.dist, NarrowDistBits, MaxCodeBits);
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
    std::array<std::uint16_t, LitLenCodes> firstSlots;
    const HuffBuildResult r =
        BuildHuffTable(t.fixedLitLen, lit, d.symbols.litLen, FixedLitBits, MaxCodeBits, firstSlots);
    if (r != HuffComplete)
        return static_cast<DecodeResult>(r);
    if (BuildHuffTable(t.fixedDist, dist, d.symbols.dist, FixedDistBits, MaxCodeBits) > HuffIncomplete)
        return DecodeBadData;
    JoinRootEntries(t.fixedLitLen, lit, firstSlots);
    t.fixedBuilt = true;
    return DecodeOk;
}

// For a distance d of 2 to 7: the factor that repeats a d-byte pattern across eight bytes (a one
// at every d-th byte; the copies cannot carry into each other), and the whole periods an 8-byte
// store may advance by.
constexpr std::array<std::uint64_t, 8> PatternRepeat = {
    0, 0, 0x0001000100010001ull, 0x0001000001000001ull, 0x0000000100000001ull,
    0x0000010000000001ull, 0x0001000000000001ull, 0x0100000000000001ull};
constexpr std::array<std::uint8_t, 8> PatternStep = {0, 0, 8, 6, 8, 5, 6, 7};
static_assert(PatternRepeat[3] == (1ull | 1ull << 24 | 1ull << 48) && PatternStep[5] == 5);

// Copies a match of length bytes from src, distance back in the output, in whole words: it may
// write up to CopyWord - 1 bytes past the match's end. Most matches are short: three words are
// copied before the length is looked at, so that a match of up to 48 bytes takes no loop whose
// end the processor must guess.
//
// A source closer than a word overlaps the bytes being written, so those are copied by the
// pattern they repeat; one closer than eight bytes from its pattern made once in a register and
// stored every whole number of periods, so that no load waits for the copy's own stores (the
// bytes a store writes past the pattern are overwritten by the next one, or lie past the end).
inline void CopyMatchFast(BYTE* dst, const BYTE* src, std::size_t distance, std::size_t length)
{
    static_assert(CopyWord == 48, "the copies below move 48, 16 or 8 bytes at a time");
    BYTE* const end = dst + length;
    if (distance >= 16) {
        // A later word may read what an earlier one has just written (distance under 48).
        std::memcpy(dst, src, 16);
        std::memcpy(dst + 16, src + 16, 16);
        std::memcpy(dst + 32, src + 32, 16);
        if (length > 48) {
            dst += 48;
            src += 48;
            do {
                std::memcpy(dst, src, 16);
                dst += 16;
                src += 16;
            } while (dst < end);
        }
    } else if (distance >= 8) {
        do {
            std::memcpy(dst, src, 8);
            std::memcpy(dst + 8, src + 8, 8);
            dst += 16;
            src += 16;
        } while (dst < end);
    } else if (distance == 1) {
        const std::uint64_t v = 0x0101010101010101ull * *src;
        do {
            std::memcpy(dst, &v, 8);
            std::memcpy(dst + 8, &v, 8);
            dst += 16;
        } while (dst < end);
    } else {
        const std::uint64_t pattern = Load64(src) & ((1ull << (8 * distance)) - 1);
        const std::uint64_t v = pattern * PatternRepeat[distance];
        const std::size_t step = PatternStep[distance];
        do {
            Store64(dst, v);
            dst += step;
        } while (dst < end);
    }
}

// The entry of the next code in a table; a link is followed, its root bits dropped.
// Links, invalid entries and the end of block share one kind bit, so that the common entries
// (literals and bases) pass one test.
constexpr std::uint32_t RareKindBit = 4u << HuffKindShift;
static_assert((HuffEntry(HuffLink, 0) & RareKindBit) != 0 && (HuffEntry(HuffInvalid, 0) & RareKindBit) != 0 &&
              (HuffEntry(HuffEnd, 0) & RareKindBit) != 0 && !(HuffEntry(HuffLiteral, 0) & RareKindBit) &&
              (HuffEntry(HuffBaseThenExtra, 0) & RareKindBit) != 0 && !(HuffEntry(HuffLiteralPair, 0) & RareKindBit) &&
              !(HuffEntry(HuffBase, 0) & RareKindBit));

// A root entry found ahead of its refill is followed here, once the bits are there.
inline std::uint32_t FollowLink(const HuffTable& t, std::uint32_t e, std::uint64_t& bb, unsigned& bc)
{
    if ((e & RareKindBit) && HuffKindOf(e) == HuffLink) [[unlikely]] {
        bb >>= t.lookupBits;
        bc -= t.lookupBits;
        e = t.entry[HuffValue(e) + (bb & ((1u << HuffExtraBits(e)) - 1))];
    }
    return e;
}

// A distance from its entry and the bits that were held when it was read.
constexpr std::size_t DistanceOf(std::uint32_t e, std::uint64_t held)
{
    return HuffValue(e) + TakenExtraBits(e, held);
}
static_assert(MaxCodeBits + MaxDistanceExtraBits <= 31,
              "a distance's code and extra bits fit the entry's code bits");

// Stores a literal entry's one or two bytes. Both bytes are stored either way; a single
// literal's second byte is overwritten by what comes next.
inline void PutLiterals(BYTE* win, std::size_t& pos, std::uint32_t e)
{
    const std::uint16_t two = static_cast<std::uint16_t>(HuffValue(e));
    std::memcpy(win + pos, &two, 2);
    static_assert(HuffLiteral == 0 && HuffLiteralPair == 1, "the kind's low bit counts the second byte");
    pos += 1 + ((e >> HuffKindShift) & 1u);
}

// The fast loop. Answers true when it stopped at the end of the block (done) or at bad data
// (result set); false when it ran out of margin and the careful loop must go on.
//
// One round refills, then takes up to three literal entries (each a code of at most 15 bits, so
// 45 of the 56 bits), or literals followed by a length; before the length's extra bits (at most
// 16, for Deflate64) it refills again, which leaves room for those, a distance code (15) and its
// extra bits (14). So a round reads at most two refills of input (FastInputMargin) and writes at
// most three literal entries and a match (FastOutputMargin), and the loop checks both once per
// round: a round starts inside the half and may end past it, in the next half or the spill.
// Only Deflate64 has matches longer than deflate's longest (Long): the careful copy takes those.
template <bool Long>
[[gnu::always_inline]] inline bool FastCodesBody(Decoder& d, const HuffTable& lit, const HuffTable& dist, bool& done,
                                              DecodeResult& result)
{
    static_assert(MaxDeflateLength + CopyWord <= FastOutputMargin, "a deflate match always fits the margin");
    static_assert(3 * MaxCodeBits <= 56 - 8, "three literal codes fit one refill");
    static_assert(16 + 2 * MaxCodeBits <= 56, "a length's extra bits and a distance fit one refill");
    // A whole length comes after at most two root literal entries; the bits left after it hold
    // the distance's root index.
    static_assert(3 * MaxRootBits + std::max({DynamicDistBits, NarrowDistBits, FixedDistBits}) <= 56,
                  "a distance's root bits are held before the refill");
    UnzipStream& s = d.s;
    const BYTE* in = s.inNext;
    const BYTE* const inLimit = s.inEnd - FastInputMargin;
    std::uint64_t bb = s.bitBuf;
    unsigned bc = s.bitCount;
    BYTE* const win = s.WindowBase();
    std::size_t pos = s.outPos;
    const std::size_t halfEnd = s.flushedPos + s.windowSize;
    const std::size_t windowEnd = s.WindowEnd();
    const std::uint64_t litMask = (1u << lit.lookupBits) - 1;
    const std::uint64_t distMask = (1u << dist.lookupBits) - 1;
    bool stopped = false;

    // The next round's root entry is read at the end of each round, before its refill, so that
    // the table load overlaps the round's last work (a match copy). That needs the root bits:
    // after three literal codes 56 - 45 = 11 bits are left, after a deflate match 56 - 5 - 15 -
    // 13 = 23, after a Deflate64 match 56 - 16 - 15 - 14 = 11. Links are followed after the refill.
    static_assert(MaxRootBits <= 56 - 3 * MaxCodeBits && MaxRootBits <= 56 - 16 - MaxCodeBits - MaxDistanceExtraBits,
                  "a round leaves the next root entry's bits");
    if (in <= inLimit)
        Refill(in, bb, bc);
    std::uint32_t next = lit.entry[bb & litMask];
    for (;;) {
        // Two tests, each its own branch: both are nearly always passed.
        if (in > inLimit) [[unlikely]]
            break;
        if (pos >= halfEnd) [[unlikely]]
            break;
        Refill(in, bb, bc);
        // Literals are tested first: a link is never a literal, so the common entries pass one
        // test; a link met on the way is followed below.
        std::uint32_t e = next;
        if (HuffIsLiteral(e)) {
            Consume(e, bb, bc);
            PutLiterals(win, pos, e);
            e = lit.entry[bb & litMask];
            if (HuffIsLiteral(e)) {
                Consume(e, bb, bc);
                PutLiterals(win, pos, e);
                e = lit.entry[bb & litMask];
                if (HuffIsLiteral(e)) {
                    Consume(e, bb, bc);
                    PutLiterals(win, pos, e);
                    next = lit.entry[bb & litMask];
                    continue;
                }
            }
        }
        // What is not a literal is a whole length (a base whose extra bits the root entry took
        // in), unless it has the rare kind bit: a link, a length whose extra bits follow, the end
        // of block or an invalid code.
        std::size_t length;
        std::uint32_t de;
        if (e & RareKindBit) [[unlikely]] {
            e = FollowLink(lit, e, bb, bc);
            if (HuffIsLiteral(e)) {
                // A literal of a code longer than the root: at most three codes were taken this
                // round, so the next root entry's bits are there.
                Consume(e, bb, bc);
                PutLiterals(win, pos, e);
                next = lit.entry[bb & litMask];
                continue;
            }
            const HuffKind kind = HuffKindOf(e);
            Consume(e, bb, bc);
            if (kind != HuffBase && kind != HuffBaseThenExtra) {
                if (kind == HuffEnd)
                    done = true;
                else
                    result = d.Fail(DecodeBadData, InflateFault::InvalidSymbol);
                stopped = true;
                break;
            }
            Refill(in, bb, bc);
            const unsigned lenExtra = HuffExtraBits(e);
            length = HuffValue(e) + (bb & ((1ull << lenExtra) - 1));
            bb >>= lenExtra;
            bc -= lenExtra;
            de = dist.entry[bb & distMask];
        } else {
            // The distance's root entry is read before the refill, from the bits still held, so
            // that its load need not wait for the refill's.
            Consume(e, bb, bc);
            length = HuffValue(e);
            de = dist.entry[bb & distMask];
            Refill(in, bb, bc);
        }

        // A distance entry is a base, a link or invalid.
        e = de;
        if (e & RareKindBit) [[unlikely]] {
            e = FollowLink(dist, e, bb, bc);
            if (e & RareKindBit) {
                Consume(e, bb, bc);
                result = d.Fail(DecodeBadData, InflateFault::InvalidSymbol);
                stopped = true;
                break;
            }
        }
        const std::size_t distance = DistanceOf(e, bb);
        Consume(e, bb, bc);

        if (Long && length > MaxDeflateLength) [[unlikely]] {
            // A Deflate64 match longer than deflate's longest: the careful copy flushes on the
            // way, from inside a half (the literals before it may have ended the half).
            PutBitsBack(s, in, bb, bc);
            s.outPos = pos;
            if ((pos >= halfEnd && !s.FlushHalf()) || !s.CopyMatch(distance, length)) {
                result = DecodeWriteFailed;
                return true;
            }
            return false;
        }
        next = lit.entry[bb & litMask];
        // A source before the window's start lies at its end: in the mirror in front of the
        // window when it begins less than the mirror's size before the start (the match may
        // then run on into the window), else wholly in the second half (a match is shorter than
        // the mirror).
        static_assert(FastOutputMargin <= UnzipWindowMirror, "a fast match is shorter than the mirror");
        const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(pos) - static_cast<std::ptrdiff_t>(distance) +
                                    static_cast<std::ptrdiff_t>(distance > pos + UnzipWindowMirror ? windowEnd : 0);
        CopyMatchFast(win + pos, win + from, distance, length);
        pos += length;
    }
    PutBitsBack(s, in, bb, bc);
    s.outPos = pos;
    return stopped;
}

// The fast loop as every processor runs it, and where the processor has BMI2 (shifts by a count in
// any register, without the flags, and a mask of the low bits in one instruction: the bit
// buffer's work), compiled for it. Which one runs is asked of the processor once.
using FastLoop = bool (*)(Decoder&, const HuffTable&, const HuffTable&, bool&, DecodeResult&);

template <bool Long>
bool FastCodes(Decoder& d, const HuffTable& lit, const HuffTable& dist, bool& done, DecodeResult& result)
{
    return FastCodesBody<Long>(d, lit, dist, done, result);
}

#if defined(__x86_64__)
template <bool Long>
__attribute__((target("bmi,bmi2"))) bool FastCodesBmi2(Decoder& d, const HuffTable& lit, const HuffTable& dist,
                                                        bool& done, DecodeResult& result)
{
    return FastCodesBody<Long>(d, lit, dist, done, result);
}

#endif

FastLoop PickFastLoop(bool deflate64, InflateLoop loop)
{
#if defined(__x86_64__)
    if (loop == InflateLoop::Best && ProcessorFeatures().bitManipulation)
        return deflate64 ? FastCodesBmi2<true> : FastCodesBmi2<false>;
#endif
    return deflate64 ? FastCodes<true> : FastCodes<false>;
}

// The careful loop body: one symbol.
DecodeResult CarefulCode(Decoder& d, const HuffTable& lit, const HuffTable& dist, bool& done)
{
    UnzipStream& s = d.s;
    std::uint32_t e = DecodeSymbol(s, lit);
    const HuffKind kind = HuffKindOf(e);
    if (kind == HuffLiteral)
        return s.PutByte(static_cast<BYTE>(HuffValue(e))) ? DecodeOk : DecodeWriteFailed;
    if (kind == HuffLiteralPair)
        return s.PutByte(static_cast<BYTE>(HuffValue(e))) && s.PutByte(static_cast<BYTE>(HuffValue(e) >> 8))
                   ? DecodeOk
                   : DecodeWriteFailed;
    if (kind == HuffEnd) {
        done = true;
        return DecodeOk;
    }
    if (kind != HuffBase && kind != HuffBaseThenExtra)
        return d.Fail(DecodeBadData, InflateFault::InvalidSymbol);
    const std::size_t length = HuffValue(e) + s.GetBits(HuffExtraBits(e));
    // A distance entry takes in its extra bits: the reader holds the longest code and them.
    s.NeedBits(MaxCodeBits + MaxDistanceExtraBits);
    e = LookUpSymbol(s, dist);
    if (HuffKindOf(e) != HuffBase)
        return d.Fail(DecodeBadData, InflateFault::InvalidSymbol);
    const std::size_t distance = DistanceOf(e, s.bitBuf);
    s.DropBits(HuffCodeBits(e));
    if (s.InputOverrun())
        return DecodeInputExhausted;
    return s.CopyMatch(distance, length) ? DecodeOk : DecodeWriteFailed;
}

DecodeResult DecodeCodes(Decoder& d, const HuffTable& lit, const HuffTable& dist)
{
    UnzipStream& s = d.s;
    bool done = false;
    // The fast loop copies a match from the window as it lies, without the careful loop's
    // wrapping at every run: each half must hold the format's farthest distance. A smaller
    // window (only a caller's mistake) is decoded by the careful loop alone.
    const bool fastWindow = s.windowSize >= (d.deflate64 ? Deflate64Window : DeflateWindow);
    const FastLoop fastLoop = PickFastLoop(d.deflate64, d.loop);
    for (;;) {
        if (s.stopRequested)
            return DecodeStopped;
        if (s.InputOverrun())
            return DecodeInputExhausted;
        if (s.inEnd - s.inNext < FastInputMargin && !s.inputExhausted)
            s.RefillInput();
        if (fastWindow && s.inEnd - s.inNext >= FastInputMargin) {
            DecodeResult result = DecodeOk;
            const bool stopped = fastLoop(d, lit, dist, done, result);
            if (stopped && result != DecodeOk)
                return result;
            // The loop may have ended the half, and gone on past its end.
            if (s.outPos >= s.flushedPos + s.windowSize && !s.FlushHalf())
                return DecodeWriteFailed;
            if (done)
                return DecodeOk;
            continue;
        }
        const DecodeResult r = CarefulCode(d, lit, dist, done);
        if (r != DecodeOk || done)
            return r;
    }
}

}  // namespace inflatedetail

// ---- public ----

DecodeResult Inflate(UnzipStream& s, bool deflate64, InflateFault* fault, InflateLoop loop)
{
    using namespace inflatedetail;
    Decoder d{s, deflate64 ? Deflate64Symbols : DeflateSymbols, deflate64, loop};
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
