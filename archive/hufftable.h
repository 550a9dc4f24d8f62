// Decoding tables for the prefix codes of deflate, Deflate64 and implode.
//
// A table is indexed by the next lookupBits bits of the input (taken least significant bit
// first). An entry either decodes a symbol whose code is at most lookupBits long, or links to a
// sub-table indexed by the bits that follow. Codes are canonical (RFC 1951 3.2.2); implode's
// Shannon-Fano codes are the same codes read with inverted bits.
//
// Entry layout (32 bits):
//   bits  0-4   code bits this entry consumes (for a link: lookupBits), added to what the
//               symbol's own entry holds there (inflate's distances: their extra bits)
//   bit   5     always 0, so that the low six bits are the code bits: a decoder may shift its
//               bit buffer by the entry itself (a 64-bit shift takes its count modulo 64)
//   bits  8-12  extra bits that follow the code (for a link: the sub-table's index bits)
//   bits 13-15  kind (HuffKind)
//   bits 16-31  value: literal byte, base of a length or distance, symbol number, or the
//               sub-table's first entry
// Slots that no code reaches (an incomplete code) hold HuffInvalid entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

enum HuffKind : std::uint32_t {
    HuffLiteral = 0,   // a literal byte, or for other tables the symbol number
    // Made only by inflate's root tables: two literals whose codes together fit the lookup bits,
    // the first in bits 16-23 of the value, the second in bits 24-31; the code bits cover both.
    // Kinds 0 and 1 differ only in their lowest bit, so one test tells a literal entry of either kind.
    HuffLiteralPair = 1,
    // A length or distance: base value + extra bits. Inflate's literal/length tables give this
    // kind only to lengths without extra bits and to whole ones (whose extra bits the entry took in).
    HuffBase = 2,
    HuffLink = 4,      // link to a sub-table
    HuffInvalid = 5,   // a symbol with no meaning, or an unused code
    // End of block. It shares the kind bit of links and invalid entries (4), so that a decoder
    // tells every entry that ends its run of literals and matches by one test.
    HuffEnd = 6,
    // Made only by inflate's literal/length tables: a length whose extra bits follow its code
    // (HuffBase serves the lengths without). It too has the rare kind bit, so that a decoder's
    // common path takes a length whole from its entry.
    HuffBaseThenExtra = 7,
};

// Where an entry's kind sits.
constexpr unsigned HuffKindShift = 13;

constexpr std::uint32_t HuffEntry(HuffKind kind, std::uint32_t value, std::uint32_t extra = 0)
{
    return (value << 16) | (static_cast<std::uint32_t>(kind) << HuffKindShift) | (extra << 8);
}
constexpr unsigned HuffCodeBits(std::uint32_t e) { return e & 31u; }
constexpr HuffKind HuffKindOf(std::uint32_t e) { return static_cast<HuffKind>((e >> HuffKindShift) & 7u); }
constexpr unsigned HuffExtraBits(std::uint32_t e) { return (e >> 8) & 31u; }
constexpr unsigned HuffValue(std::uint32_t e) { return e >> 16; }
// A literal or a literal pair.
constexpr bool HuffIsLiteral(std::uint32_t e) { return (e & (6u << HuffKindShift)) == 0; }
static_assert(HuffIsLiteral(HuffEntry(HuffLiteralPair, 0)) && !HuffIsLiteral(HuffEntry(HuffBase, 0)) &&
              !HuffIsLiteral(HuffEntry(HuffEnd, 0)) && !HuffIsLiteral(HuffEntry(HuffLink, 0)) &&
              !HuffIsLiteral(HuffEntry(HuffInvalid, 0)));
static_assert((HuffEntry(HuffInvalid, 0xFFFF, 31) | 31u) % 64 == 31, "the low six bits are the code bits");

// Longest code of any table (implode uses 16; deflate 15) and the most symbols of one table.
constexpr unsigned HuffMaxCodeBits = 16;
constexpr std::size_t HuffMaxSymbols = 288;
// Entries of one table. The worst case of an incomplete code with 288 symbols and 9 lookup bits,
// or 64 symbols and 7 lookup bits up to 16-bit codes, stays below this (each sub-table is sized
// by the longest code that shares its prefix, and canonical codes of one length are adjacent).
constexpr std::size_t HuffTableEntries = 4096;

// Result of building a table.
enum HuffBuildResult : int {
    HuffComplete = 0,
    HuffIncomplete = 1,      // fewer codes than the code space holds (still usable)
    HuffOversubscribed = 2,  // more codes than the code space holds, or a length out of range
    HuffNoRoom = 3,          // the table would not fit
};

// The entries are left uninitialized: a build writes every slot a lookup can reach (the root
// table whole, each sub-table whole), so a table costs nothing before its first build.
struct HuffTable {
    std::array<std::uint32_t, HuffTableEntries> entry;
    unsigned lookupBits = 0;   // 0 when the code has no symbols at all
};

// Builds table from one code length per symbol (0 = unused). symbolEntry gives each symbol's
// entry without its code bits (its low bits are added to them). lookupBits is the first-level index
// width. firstSlots, when given (one per symbol), receives the first root slot of each code no
// longer than lookupBits (its code, mirrored), for a caller that rewrites root entries.
HuffBuildResult BuildHuffTable(HuffTable& table, std::span<const std::uint8_t> lengths,
                               std::span<const std::uint32_t> symbolEntry, unsigned lookupBits,
                               unsigned maxCodeBits, std::span<std::uint16_t> firstSlots = {});
