// The static Huffman block decoder shared by LZH and ARJ; the format is described in huffblock.h.
#include "codecs/huffblock.h"

#include <algorithm>
#include <memory>

namespace kvcodecs {

// ---- constants of the block coding ----
namespace {

constexpr unsigned kCharCodes = 510;  // 256 literals + match lengths 3..256
constexpr unsigned kCharCountBits = 9;
constexpr unsigned kPrecodes = 19;  // lengths 0..16 plus the three zero-run codes
constexpr unsigned kPrecodeCountBits = 5;
constexpr unsigned kPrecodeRunAfter = 3;  // a 2-bit zero run follows the third precode length
constexpr unsigned kMatchBias = 253;      // char code c >= 256 is a match of c - 253 bytes
constexpr unsigned kCharTableBits = 12;
constexpr unsigned kPositionTableBits = 8;

static_assert(kCharCodes - 1 - kMatchBias == 256, "longest match is 256 bytes");
static_assert(kPrecodes - 3 == kMaxCodeLength, "precode symbols 3..18 are lengths 1..16");

struct BlockTables {
    HuffmanTable precode;
    HuffmanTable chars;
    HuffmanTable positions;
    std::array<std::uint8_t, kCharCodes> lengths{};
};

// Reads the lengths of the precode or the position code. Returns false on bad data.
bool ReadSmallLengths(BitInput& in, unsigned codes, unsigned countBits, unsigned runAfter,
                      HuffmanTable& table, std::span<std::uint8_t> lengths)
{
    unsigned n = in.Get(countBits);
    if (n == 0) {
        unsigned single = in.Get(countBits);
        if (single >= codes)
            return false;
        table.BuildSingle(static_cast<std::uint16_t>(single), kPositionTableBits);
        return true;
    }
    if (n > codes)
        return false;
    unsigned i = 0;
    while (i < n) {
        in.Refill();
        unsigned len = in.Peek(3);
        if (len == 7) {
            // Lengths of 7 and above: one more 1 bit per unit, ended by a 0 bit.
            unsigned extra = 0;
            while (in.PeekAfter(3 + extra, 1) == 1) {
                if (++extra + 7 > kMaxCodeLength)
                    return false;
            }
            len += extra;
            in.Skip(3 + extra + 1);
        } else {
            in.Skip(3);
        }
        lengths[i++] = static_cast<std::uint8_t>(len);
        if (i == runAfter) {
            unsigned zeros = in.Get(2);
            if (i + zeros > codes)
                return false;
            while (zeros--)
                lengths[i++] = 0;
        }
    }
    while (i < codes)
        lengths[i++] = 0;
    return table.Build(lengths.first(codes), kPositionTableBits);
}

// Reads the 510 character code lengths through the precode.
bool ReadCharLengths(BitInput& in, BlockTables& t)
{
    unsigned n = in.Get(kCharCountBits);
    if (n == 0) {
        unsigned single = in.Get(kCharCountBits);
        if (single >= kCharCodes)
            return false;
        t.chars.BuildSingle(static_cast<std::uint16_t>(single), kCharTableBits);
        return true;
    }
    if (n > kCharCodes)
        return false;
    unsigned i = 0;
    while (i < n) {
        in.Refill();
        unsigned c = t.precode.Decode(in);
        if (c <= 2) {
            unsigned zeros = c == 0 ? 1 : c == 1 ? in.Get(4) + 3 : in.Get(kCharCountBits) + 20;
            if (i + zeros > kCharCodes)
                return false;
            while (zeros--)
                t.lengths[i++] = 0;
        } else {
            t.lengths[i++] = static_cast<std::uint8_t>(c - 2);
        }
    }
    while (i < kCharCodes)
        t.lengths[i++] = 0;
    return t.chars.Build(t.lengths, kCharTableBits);
}

bool ReadBlockHeader(BitInput& in, BlockTables& t, const HuffBlockFormat& format)
{
    std::array<std::uint8_t, 32> small{};
    static_assert(kPrecodes <= 32 && kArjBlocks.positionCodes <= 32);
    return ReadSmallLengths(in, kPrecodes, kPrecodeCountBits, kPrecodeRunAfter, t.precode, small) &&
           ReadCharLengths(in, t) &&
           ReadSmallLengths(in, format.positionCodes, format.positionCountBits, 0, t.positions,
                            small);
}

// The most bytes one symbol writes: the longest match.
constexpr unsigned kLongestMatch = kCharCodes - 1 - kMatchBias;

// Decodes symbols for as long as none of the careful cases can arise: the block has codes left,
// the current input block still holds a refill's 8 bytes, and the window has room for a longest
// match both before its end and before the original size, so that no symbol flushes the window,
// writes over its end or is cut short. One refill serves a whole symbol: a code (16 bits at most),
// a position code (16) and its extra bits (15) take 47 bits. The reader's and the window's state
// stay in locals. Returns UnpackOk when a careful case comes next, UnpackBadHeader on bad data.
UnpackResult DecodeFast(BitInput& in, SlideWindow& w, const BlockTables& t, std::uint32_t& codesLeft)
{
    if (w.left <= kLongestMatch || w.size <= 2 * kLongestMatch)
        return UnpackOk;
    // The last position at which a symbol may start.
    const std::uint64_t lastStart =
        std::min<std::uint64_t>(w.size - kLongestMatch - 1, w.pos + w.left - kLongestMatch);
    BitInput::Local b = in.Suspend();
    std::uint8_t* const dict = w.dict.data();
    std::uint32_t pos = w.pos;
    std::uint32_t codes = codesLeft;
    UnpackResult r = UnpackOk;
    while (codes != 0 && pos <= lastStart && b.end - b.at >= 8) {
        --codes;
        b.Refill();
        // The tables are always built with these widths, single-symbol ones included.
        const unsigned c = t.chars.Decode<kCharTableBits>(b.bitbuf, b.bits);
        if (c < 256) {
            dict[pos++] = static_cast<std::uint8_t>(c);
            continue;
        }
        const unsigned p = t.positions.Decode<kPositionTableBits>(b.bitbuf, b.bits);
        const std::uint32_t distance = p == 0 ? 0 : (1u << (p - 1)) + b.GetNoRefill(p - 1);
        const std::uint32_t length = c - kMatchBias;
        if (distance < pos) {
            SlideWindow::CopyUnwrapped(dict + pos, dict + pos - distance - 1, length, distance + 1);
            pos += length;
            continue;
        }
        // The source lies over the window's end: the window's own copy, which wraps.
        if (distance >= w.size) {
            r = UnpackBadHeader;
            break;
        }
        w.left -= pos - w.pos;
        w.pos = pos;
        w.Match(distance, length);
        pos = w.pos;
    }
    w.left -= pos - w.pos;
    w.pos = pos;
    codesLeft = codes;
    in.Resume(b);
    return r;
}

}  // namespace

// ---- HuffmanTable ----

bool HuffmanTable::Build(std::span<const std::uint8_t> lengths, unsigned tableBits)
{
    std::array<std::uint32_t, kMaxCodeLength + 1> count{};
    for (std::uint8_t len : lengths) {
        if (len > kMaxCodeLength)
            return false;
        ++count[len];
    }
    // A complete code fills the 16-bit code space exactly; anything else is bad data.
    std::array<std::uint32_t, kMaxCodeLength + 2> start{};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len)
        start[len + 1] = start[len] + (count[len] << (kMaxCodeLength - len));
    if (start[kMaxCodeLength + 1] != (1u << kMaxCodeLength))
        return false;

    tableBits_ = tableBits;
    const unsigned subBits = kMaxCodeLength - tableBits;
    std::uint32_t nextSub = 1u << tableBits;
    for (std::uint32_t& e : std::span(entries_).first(nextSub))
        e = 0;
    for (std::size_t sym = 0; sym < lengths.size(); ++sym) {
        const unsigned len = lengths[sym];
        if (len == 0)
            continue;
        const std::uint32_t code = start[len];  // left-aligned in 16 bits
        start[len] += 1u << (kMaxCodeLength - len);
        const std::uint32_t entry = static_cast<std::uint32_t>(sym) | (len << 16);
        if (len <= tableBits) {
            const std::uint32_t first = code >> subBits;
            for (std::uint32_t i = 0; i < (1u << (tableBits - len)); ++i)
                entries_[first + i] = entry;
            continue;
        }
        std::uint32_t& head = entries_[code >> subBits];
        if (!(head & kSubtable)) {
            head = kSubtable | nextSub;
            nextSub += 1u << subBits;
        }
        const std::uint32_t first = (head & 0xFFFF) + (code & ((1u << subBits) - 1));
        for (std::uint32_t i = 0; i < (1u << (kMaxCodeLength - len)); ++i)
            entries_[first + i] = entry;
    }
    return true;
}

void HuffmanTable::BuildSingle(std::uint16_t symbol, unsigned tableBits)
{
    tableBits_ = tableBits;
    for (std::uint32_t& e : std::span(entries_).first(1u << tableBits))
        e = symbol;
}

// ---- the block decoder ----

UnpackResult DecodeHuffBlocks(BitInput& in, SlideWindow& window, const HuffBlockFormat& format)
{
    auto tables = std::make_unique<BlockTables>();
    std::uint32_t codesLeft = 0;
    while (!window.Done()) {
        if (codesLeft == 0) {
            codesLeft = in.Get(16);
            if (codesLeft == 0)
                codesLeft = 65536;  // the count is a 16-bit word that wraps
            if (!ReadBlockHeader(in, *tables, format))
                return UnpackBadHeader;
        }
        if (UnpackResult r = DecodeFast(in, window, *tables, codesLeft); r != UnpackOk)
            return r;
        if (codesLeft == 0 || window.Done())
            continue;
        // One symbol the careful way.
        --codesLeft;
        in.Refill();
        const unsigned c = tables->chars.Decode(in);
        if (c < 256) {
            window.Literal(static_cast<std::uint8_t>(c));
        } else {
            const unsigned p = tables->positions.Decode(in);
            const std::uint32_t distance = p == 0 ? 0 : (1u << (p - 1)) + in.GetNoRefill(p - 1);
            if (distance >= window.size)
                return UnpackBadHeader;
            window.Match(distance, c - kMatchBias);
        }
        if (window.WriteFailed())
            return UnpackWriteError;
        if (in.Cancelled())
            return UnpackCancelled;
    }
    return UnpackOk;
}

}  // namespace kvcodecs
