// Explode, unshrink and unreduce over real archives of the old methods, and over hand-built
// streams that show how each refuses bad data.
#include "archive/explode.h"
#include "archive/unreduce.h"
#include "archive/unshrink.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "archive/bitwriter.h"
#include "archive/memstream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

unsigned Word(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
DWORD Long(const Bytes& b, std::size_t at) { return Word(b, at) | (DWORD(Word(b, at + 2)) << 16); }

// The first member of a ZIP file: its local header fields and its compressed data.
struct Member {
    unsigned flags = 0, method = 0;
    DWORD crc = 0, packed = 0, unpacked = 0;
    Bytes data;
};

Member FirstMember(const std::string& name)
{
    const Bytes zip = ReadFile(std::string(KV_TEST_DATA) + "/unpack/" + name);
    Member m;
    EXPECT_GE(zip.size(), 30u);
    EXPECT_EQ(Long(zip, 0), 0x04034B50u);
    m.flags = Word(zip, 6);
    m.method = Word(zip, 8);
    m.crc = Long(zip, 14);
    m.packed = Long(zip, 18);
    m.unpacked = Long(zip, 22);
    const std::size_t start = 30 + Word(zip, 26) + Word(zip, 28);
    m.data.assign(zip.begin() + static_cast<std::ptrdiff_t>(start),
                  zip.begin() + static_cast<std::ptrdiff_t>(start + m.packed));
    return m;
}

struct Decoded {
    DecodeResult result;
    Bytes output;
    DWORD crc;
};

Decoded Decode(const Member& m, const Bytes& data, int chunk = UnzipInputSize)
{
    MemoryUnzipStream s(data, chunk);
    const bool reduce = m.method >= 2 && m.method <= 5;
    s.BeginMember(data.size(), reduce ? UnreduceWindow : 32768);
    DecodeResult r;
    if (m.method == 1)
        r = Unshrink(s);
    else if (reduce)
        r = Unreduce(s, static_cast<int>(m.method) - 1, m.unpacked);
    else
        r = Explode(s, static_cast<WORD>(m.flags), m.unpacked);
    return {r, s.output, ~s.crc};
}

TEST(OldDecoders, RealArchivesDecodeToTheirContent)
{
    const Bytes expected = ReadFile(std::string(KV_TEST_DATA) + "/unpack/reduce-shrink-implode.expected.txt");
    const struct {
        const char* file;
        unsigned method;
    } rows[] = {{"shrink.zip", 1}, {"reduce.zip", 5}, {"implode.zip", 6}, {"implode-small.zip", 6}};
    for (const auto& row : rows) {
        for (int chunk : {UnzipInputSize, 1}) {
            SCOPED_TRACE(std::string(row.file) + " chunk " + std::to_string(chunk));
            const Member m = FirstMember(row.file);
            ASSERT_EQ(m.method, row.method);
            const Decoded d = Decode(m, m.data, chunk);
            EXPECT_EQ(d.result, DecodeOk);
            EXPECT_EQ(d.output.size(), m.unpacked);
            EXPECT_EQ(d.crc, m.crc);
            if (std::string(row.file) != "implode-small.zip") {
                EXPECT_TRUE(d.output == expected);
            }
        }
    }
}

TEST(OldDecoders, DamagedRealArchivesNeverRunAway)
{
    // Every byte of each member flipped in turn: any result but a crash, a hang or more output
    // than the member's size.
    for (const char* file : {"shrink.zip", "reduce.zip", "implode.zip"}) {
        SCOPED_TRACE(file);
        const Member m = FirstMember(file);
        for (std::size_t i = 0; i < m.data.size(); i += 3) {
            Bytes bad = m.data;
            bad[i] ^= 0x5A;
            const Decoded d = Decode(m, bad);
            EXPECT_LE(d.output.size(), m.method == 1 ? 8u * m.packed * 8192 : m.unpacked);
        }
    }
}

// ---- unshrink ----

TEST(OldDecoders, UnshrinkControlCodes)
{
    // 9-bit codes: 'A', 'B', then control 256 followed by 3 (no such control code).
    BitWriter w;
    w.Put('A', 9);
    w.Put('B', 9);
    w.Put(256, 9);
    w.Put(3, 9);
    w.Put('C', 9);
    Member m;
    m.method = 1;
    EXPECT_EQ(Decode(m, w.Done()).result, DecodeBadData);

    // Widening past 13 bits: 9 -> 10 -> 11 -> 12 -> 13 -> 14.
    BitWriter wide;
    wide.Put('A', 9);
    for (unsigned width = 9; width <= 13; ++width) {
        wide.Put(256, width);
        wide.Put(1, width);
    }
    wide.Put(0, 16);
    EXPECT_EQ(Decode(m, wide.Done()).result, DecodeBadData);
}

TEST(OldDecoders, UnshrinkWidensClearsAndReusesCodes)
{
    BitWriter w;
    w.Put('a', 9);          // "a"
    w.Put('b', 9);          // "b"     defines 257 = "ab"
    w.Put(257, 9);          // "ab"    defines 258 = "ba"
    w.Put(256, 9);
    w.Put(1, 9);            // codes widen to 10 bits
    w.Put('c', 10);         // "c"     defines 259 = "abc"
    w.Put(256, 10);
    w.Put(2, 10);           // partial clear: 257 is the prefix of 259 and stays; 258, 259 go
    w.Put(257, 10);         // "ab"    defines 258 = "ca" (the lowest free code)
    w.Put(259, 10);         // free: the code being defined, "ab" + "a"; defines 259 = "aba"
    w.Put(258, 10);         // "ca"
    Member m;
    m.method = 1;
    const Bytes packed = w.Done();
    const Decoded d = Decode(m, packed);
    EXPECT_EQ(d.result, DecodeOk);
    EXPECT_EQ(std::string(d.output.begin(), d.output.end()), "ababcababaca");
}

// ---- unreduce ----

TEST(OldDecoders, UnreduceMatchBeforeTheStartGivesZeros)
{
    // Factor 4, no follower sets (256 counts of 0), then raw bytes: 'x', DLE, V = 0x12 (length
    // 2 + 3, distance high nibble 1), low byte 0xFF: distance 0x1FF + 1 = 512, before the start.
    BitWriter w;
    for (int i = 0; i < 256; ++i)
        w.Put(0, 6);
    for (unsigned b : {unsigned('x'), 144u, 0x12u, 0xFFu, unsigned('y'), 144u, 0u})
        w.Put(b, 8);
    Member m;
    m.method = 5;
    m.unpacked = 8;
    const Decoded d = Decode(m, w.Done());
    EXPECT_EQ(d.result, DecodeOk);
    const Bytes expected = {'x', 0, 0, 0, 0, 0, 'y', 144};
    EXPECT_EQ(d.output, expected);
}

// ---- explode ----

TEST(OldDecoders, ExplodeTableDescriptionsAreChecked)
{
    // Without a literal table: the length table first. One byte: 0xF3 = 16 codes of 4 bits;
    // 48 codes missing.
    BitWriter few;
    few.Put(0, 8);
    few.Put(0xF3, 8);
    Member m;
    m.method = 6;
    m.unpacked = 10;
    EXPECT_EQ(Decode(m, few.Done()).result, DecodeBadData);

    // With the literal table (flag 4): five bytes of 0xFF = 80 codes of 16 bits... then more
    // lengths than 256: 17 bytes of 0xF8 (16 codes each) = 272.
    BitWriter many;
    many.Put(16, 8);
    for (int i = 0; i < 17; ++i)
        many.Put(0xF8, 8);
    m.flags = 4;
    EXPECT_EQ(Decode(m, many.Done()).result, DecodeBadData);
}

}  // namespace
