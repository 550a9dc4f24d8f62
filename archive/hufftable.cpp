// Building the decoding tables of canonical prefix codes.
#include "archive/hufftable.h"

#include <algorithm>
#include <array>

// ---- file-local helpers ----

namespace huffdetail {

// The lowest n bits of code, mirrored (canonical codes are defined most significant bit first,
// the input is read least significant bit first).
constexpr std::array<std::uint8_t, 256> MakeByteReversals()
{
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i)
            t[b] |= static_cast<std::uint8_t>(((b >> i) & 1u) << (7 - i));
    return t;
}
constexpr std::array<std::uint8_t, 256> ByteReversed = MakeByteReversals();

constexpr unsigned ReverseBits(unsigned code, unsigned n)
{
    static_assert(HuffMaxCodeBits <= 16, "codes are mirrored as 16-bit values");
    const unsigned mirrored = (ByteReversed[code & 0xFFu] << 8) | ByteReversed[(code >> 8) & 0xFFu];
    return mirrored >> (16 - n);
}

// Puts entry at every slot whose low `bits` bits are `index`, within a table of 2^size slots.
void Replicate(std::uint32_t* table, unsigned index, unsigned bits, unsigned size, std::uint32_t entry)
{
    for (unsigned i = index; i < (1u << size); i += (1u << bits))
        table[i] = entry;
}

// The symbols 0..n-1 as four runs of consecutive numbers (the last takes the remainder), visited
// in turns, one symbol of each run, so that work on one run need not wait for another's.
struct SymbolRuns {
    static constexpr unsigned Count = 4;
    unsigned each;  // symbols in each of the first three runs
    unsigned n;

    explicit SymbolRuns(std::size_t symbols)
        : each(static_cast<unsigned>(symbols / Count)), n(static_cast<unsigned>(symbols))
    {}

    // visit(run, symbol) for every symbol, each run in ascending order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        const unsigned last = 3 * each;
        for (unsigned i = 0; i < each; ++i) {
            visit(0, i);
            visit(1, each + i);
            visit(2, 2 * each + i);
            visit(3, last + i);
        }
        for (unsigned sym = last + each; sym < n; ++sym)
            visit(3, sym);
    }
};

}  // namespace huffdetail

// ---- building ----

HuffBuildResult BuildHuffTable(HuffTable& table, std::span<const std::uint8_t> lengths,
                               std::span<const std::uint32_t> symbolEntry, unsigned lookupBits,
                               unsigned maxCodeBits, std::span<std::uint16_t> firstSlots)
{
    using namespace huffdetail;
    const std::size_t n = lengths.size();
    if (n > HuffMaxSymbols || symbolEntry.size() < n || maxCodeBits > HuffMaxCodeBits ||
        lookupBits == 0 || lookupBits > 12 || (!firstSlots.empty() && firstSlots.size() < n))
        return HuffNoRoom;

    // Count the codes of each length. The symbols are taken as four runs of consecutive numbers,
    // each counted on its own, so that a run of equal lengths (the common case) does not make each
    // count wait for the one before it.
    unsigned longest = 0;
    for (const std::uint8_t len : lengths)
        longest = std::max<unsigned>(longest, len);
    if (longest > maxCodeBits)
        return HuffOversubscribed;
    const SymbolRuns runs(n);
    std::array<std::array<std::uint16_t, HuffMaxCodeBits + 1>, SymbolRuns::Count> part{};
    runs.ForEach([&](unsigned run, unsigned sym) { ++part[run][lengths[sym]]; });
    std::array<unsigned, HuffMaxCodeBits + 1> count{};
    for (unsigned len = 0; len <= maxCodeBits; ++len)
        for (unsigned run = 0; run < SymbolRuns::Count; ++run)
            count[len] += part[run][len];
    const std::uint32_t invalid = HuffEntry(HuffInvalid, 0);
    const unsigned rootSize = 1u << lookupBits;
    table.lookupBits = 0;
    if (count[0] == n) {
        std::fill(table.entry.begin(), table.entry.begin() + rootSize, invalid);
        return HuffComplete;   // no symbols: a table without lookup bits
    }
    long left = 1;
    for (unsigned len = 1; len <= maxCodeBits; ++len) {
        left = (left << 1) - static_cast<long>(count[len]);
        if (left < 0)
            return HuffOversubscribed;
    }

    // Symbols in canonical order (by length, then by symbol number), the unused ones after them.
    // Each run has its own place in each length's list, after the runs before it.
    std::array<std::array<std::uint16_t, HuffMaxCodeBits + 1>, SymbolRuns::Count> at{};
    unsigned place = 0;
    auto listLength = [&part, &at, &place](unsigned len) {
        for (unsigned run = 0; run < SymbolRuns::Count; ++run) {
            at[run][len] = static_cast<std::uint16_t>(place);
            place += part[run][len];
        }
    };
    for (unsigned len = 1; len <= maxCodeBits; ++len)
        listLength(len);
    listLength(0);
    std::array<std::uint16_t, HuffMaxSymbols> sorted;
    runs.ForEach([&](unsigned run, unsigned sym) {
        sorted[at[run][lengths[sym]]++] = static_cast<std::uint16_t>(sym);
    });
    const unsigned codes = static_cast<unsigned>(n - count[0]);

    // Walk the codes in canonical order: short ones fill the root table directly; longer ones go
    // to a sub-table per root slot, sized by the longest code of that slot (the last one, since
    // codes sharing a prefix are adjacent in this order and sorted by length).
    //
    // The root is filled by doubling rather than by writing each code into every slot it owns:
    // while the codes are no longer than filledBits, the first 2^filledBits slots are the whole
    // root as far as they go (a slot's entry depends on its low bits alone), so before a longer
    // code the filled part is copied above itself, and each code is written once. Slots no code
    // reaches start invalid and are copied so.
    unsigned filledBits = 0;
    table.entry[0] = invalid;
    auto fillTo = [&table, &filledBits](unsigned bits) {
        for (; filledBits < bits; ++filledBits)
            std::copy_n(table.entry.begin(), std::size_t{1} << filledBits,
                        table.entry.begin() + (std::ptrdiff_t{1} << filledBits));
    };
    // The codes that fit the root, length by length, each written to its first slot.
    unsigned code = 0;  // the next canonical code of the current length
    unsigned i = 0;     // the next code in canonical order
    const unsigned rootLengths = std::min(lookupBits, maxCodeBits);
    for (unsigned len = 1; len <= rootLengths; ++len) {
        code <<= 1;
        if (count[len] == 0)
            continue;
        fillTo(len);
        for (const unsigned end = i + count[len]; i < end; ++i, ++code) {
            const unsigned sym = sorted[i];
            const unsigned rev = ReverseBits(code, len);
            table.entry[rev] = symbolEntry[sym] + len;
            if (!firstSlots.empty())
                firstSlots[sym] = static_cast<std::uint16_t>(rev);
        }
    }
    fillTo(lookupBits);

    // The longer codes, to a sub-table per root slot.
    std::size_t used = rootSize;
    unsigned len = rootLengths;
    unsigned atLen = 0;   // codes of the current length handed out so far
    unsigned subRoot = ~0u;
    std::size_t subStart = 0;
    unsigned subBits = 0;
    for (; i < codes; ++i) {
        const unsigned sym = sorted[i];
        while (lengths[sym] != len) {
            code = (code + atLen) << 1;
            atLen = 0;
            ++len;
        }
        const unsigned thisCode = code + atLen++;
        const unsigned rev = ReverseBits(thisCode, len);
        const std::uint32_t entry = symbolEntry[sym];
        const unsigned root = rev & (rootSize - 1);
        if (root != subRoot) {
            // A new prefix: the longest code sharing it decides the sub-table's width.
            subBits = 0;
            {
                // Follow the canonical codes while their root prefix stays the same.
                unsigned c = code, a = atLen, l = len;
                for (unsigned j = i + 1; j <= codes; ++j) {
                    subBits = std::max(subBits, l - lookupBits);
                    if (j == codes)
                        break;
                    const unsigned nl = lengths[sorted[j]];
                    while (nl != l) {
                        c = (c + a) << 1;
                        a = 0;
                        ++l;
                    }
                    const unsigned nextRev = ReverseBits(c + a, l);
                    ++a;
                    if ((nextRev & (rootSize - 1)) != root)
                        break;
                }
            }
            subRoot = root;
            subStart = used;
            used += std::size_t{1} << subBits;
            if (used > HuffTableEntries || subStart > 0xFFFF)
                return HuffNoRoom;
            std::fill(table.entry.begin() + static_cast<std::ptrdiff_t>(subStart),
                      table.entry.begin() + static_cast<std::ptrdiff_t>(used), invalid);
            table.entry[root] = HuffEntry(HuffLink, static_cast<std::uint32_t>(subStart), subBits) | lookupBits;
        }
        Replicate(table.entry.data() + subStart, rev >> lookupBits, len - lookupBits, subBits,
                  entry + (len - lookupBits));
    }
    table.lookupBits = lookupBits;
    return left > 0 ? HuffIncomplete : HuffComplete;
}
