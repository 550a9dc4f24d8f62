// Decoding tables of canonical prefix codes: every code of a set of lengths, looked up in the table
// built from them, gives its own symbol and length, and the first root slots handed over are the
// codes' own; sets that are no prefix code are refused.
#include "archive/hufftable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Lengths = std::vector<std::uint8_t>;

// The canonical codes of a set of lengths (RFC 1951 3.2.2); unused symbols get none.
std::vector<unsigned> CanonicalCodes(const Lengths& lengths)
{
    std::vector<unsigned> count(HuffMaxCodeBits + 1), next(HuffMaxCodeBits + 1),
        codes(lengths.size());
    for (std::uint8_t len : lengths)
        ++count[len];
    count[0] = 0;
    unsigned code = 0;
    for (unsigned bits = 1; bits <= HuffMaxCodeBits; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0)
            codes[s] = next[lengths[s]]++;
    return codes;
}

// A code as the input holds it: its first bit lowest.
unsigned Mirrored(unsigned code, unsigned len)
{
    unsigned out = 0;
    for (unsigned i = 0; i < len; ++i)
        out |= ((code >> i) & 1u) << (len - 1 - i);
    return out;
}

// A complete code of n symbols no longer than maxBits (made by splitting leaves at random), given
// to the symbols in a random order, with `unused` symbols of length 0 among them.
Lengths RandomCompleteCode(unsigned n, unsigned maxBits, unsigned unused, std::mt19937& rng)
{
    Lengths leaves = {0};
    while (leaves.size() < n) {
        const std::size_t pick = rng() % leaves.size();
        if (leaves[pick] >= maxBits)
            continue;
        ++leaves[pick];
        leaves.push_back(leaves[pick]);
    }
    leaves.insert(leaves.end(), unused, 0);
    std::shuffle(leaves.begin(), leaves.end(), rng);
    return leaves;
}

// Checks every code of lengths against the table built from them.
void ExpectEveryCodeFound(const Lengths& lengths, unsigned lookupBits, unsigned maxBits,
                          HuffBuildResult expected)
{
    std::vector<std::uint32_t> symbols(lengths.size());
    for (std::size_t s = 0; s < symbols.size(); ++s)
        symbols[s] = HuffEntry(HuffLiteral, static_cast<std::uint32_t>(s));
    std::vector<std::uint16_t> firstSlots(lengths.size(), 0xFFFF);
    HuffTable table;
    ASSERT_EQ(BuildHuffTable(table, lengths, symbols, lookupBits, maxBits, firstSlots), expected);
    ASSERT_EQ(table.lookupBits, lookupBits);
    const std::vector<unsigned> codes = CanonicalCodes(lengths);
    const unsigned rootMask = (1u << lookupBits) - 1;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const unsigned len = lengths[s];
        if (len == 0)
            continue;
        SCOPED_TRACE(testing::Message() << "symbol " << s << ", length " << len);
        const unsigned input = Mirrored(codes[s], len);
        // The bits after the code are whatever comes next: none of them may change the answer.
        for (unsigned after : {0u, 0xFFFFu, 0x5A5Au}) {
            const unsigned bits = input | (after << len);
            std::uint32_t e = table.entry[bits & rootMask];
            unsigned used = 0;
            if (HuffKindOf(e) == HuffLink) {
                used = HuffCodeBits(e);
                e = table.entry[HuffValue(e) +
                                ((bits >> lookupBits) & ((1u << HuffExtraBits(e)) - 1))];
            }
            ASSERT_EQ(HuffKindOf(e), HuffLiteral);
            EXPECT_EQ(HuffValue(e), s);
            EXPECT_EQ(used + HuffCodeBits(e), len);
        }
        if (len <= lookupBits) {
            EXPECT_EQ(firstSlots[s], input);
        }
    }
}

TEST(HuffTable, EveryCodeOfHandPickedSetsIsFound)
{
    struct Case {
        const char* what;
        Lengths lengths;
        unsigned lookupBits, maxBits;
        HuffBuildResult result;
    };
    Lengths fixed(288, 8);
    std::fill(fixed.begin() + 144, fixed.begin() + 256, 9);
    std::fill(fixed.begin() + 256, fixed.begin() + 280, 7);
    const Case cases[] = {
        {"one code of one bit", {1}, 7, 15, HuffIncomplete},
        {"one used symbol among unused ones", {0, 0, 1, 0, 0}, 6, 15, HuffIncomplete},
        {"two", {1, 1}, 8, 15, HuffComplete},
        {"three", {2, 1, 2}, 8, 15, HuffComplete},
        {"five, lengths out of order", {3, 2, 2, 3, 2}, 8, 15, HuffComplete},
        {"deflate's fixed literal code, read 9 bits at a time", fixed, 9, 15, HuffComplete},
        {"deflate's fixed literal code, narrower than its codes", fixed, 7, 15, HuffComplete},
        {"thirty codes of five bits (two unused)", Lengths(30, 5), 8, 15, HuffIncomplete},
        {"codes of 15 and 16 bits under a 9-bit root",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16},
         9,
         16,
         HuffComplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectEveryCodeFound(c.lengths, c.lookupBits, c.maxBits, c.result);
    }
}

TEST(HuffTable, EveryCodeOfRandomSetsIsFound)
{
    // Every count of symbols from 2 to 288 (so that the symbols split unevenly in every way), with
    // and without unused symbols, codes up to 15 bits read through roots of 9 and 11 bits.
    std::mt19937 rng(1951);
    for (unsigned n = 2; n <= 288; n += (n < 40 ? 1 : 7)) {
        for (unsigned unused : {0u, 5u}) {
            if (n + unused > HuffMaxSymbols)
                continue;
            const Lengths lengths = RandomCompleteCode(n, n > 64 ? 15 : 9, unused, rng);
            SCOPED_TRACE(testing::Message() << n << " codes, " << unused << " unused");
            ExpectEveryCodeFound(lengths, n > 64 ? 11 : 9, 15, HuffComplete);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(HuffTable, SetsThatAreNoPrefixCodeAreRefused)
{
    std::vector<std::uint32_t> symbols(HuffMaxSymbols + 1, HuffEntry(HuffLiteral, 0));
    HuffTable table;
    struct Case {
        const char* what;
        Lengths lengths;
        unsigned maxBits;
        HuffBuildResult result;
    };
    const Case cases[] = {
        {"three codes of one bit", {1, 1, 1}, 15, HuffOversubscribed},
        {"one code too many at the longest length", {1, 2, 3, 3, 3}, 15, HuffOversubscribed},
        {"a length past the longest allowed", {1, 2, 3, 8}, 7, HuffOversubscribed},
        {"more symbols than any code has", Lengths(HuffMaxSymbols + 1, 9), 15, HuffNoRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildHuffTable(table, c.lengths, symbols, 8, c.maxBits), c.result);
    }
}

}  // namespace
