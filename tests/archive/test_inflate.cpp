// Inflate and Deflate64: streams made by zlib decode to zlib's own input, and hand-built streams
// show each rule where the program chooses or refuses.
#include "archive/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "archive/bitwriter.h"
#include "archive/memstream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Text-like data with repeats at every distance, so that all codes and window positions occur.
Bytes SampleData(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size);
    const std::string words[] = {"archive ", "member ", "window ", "deflate ", "panel ", "\r\n", "0123 "};
    while (out.size() < size) {
        const unsigned pick = rng() % 10;
        if (pick < 6) {
            const std::string& w = words[rng() % 7];
            out.insert(out.end(), w.begin(), w.end());
        } else if (pick < 8 && out.size() > 40000) {
            const std::size_t dist = 1 + rng() % 32768, len = 3 + rng() % 300;
            for (std::size_t i = 0; i < len; ++i)
                out.push_back(out[out.size() - dist]);
        } else {
            out.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    out.resize(size);
    return out;
}

// Raw deflate by zlib with the given level and strategy; flushEvery > 0 adds full flushes
// (empty stored blocks) along the way; windowBits bounds the distances (2^windowBits).
Bytes ZlibDeflate(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY, std::size_t flushEvery = 0,
                  int windowBits = 15)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -windowBits, 9, strategy), Z_OK);
    Bytes out(deflateBound(&z, data.size()) + 1024 + (flushEvery ? data.size() / flushEvery * 16 : 0));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    std::size_t at = 0;
    do {
        const std::size_t n = flushEvery ? std::min(flushEvery, data.size() - at) : data.size() - at;
        z.next_in = const_cast<Bytef*>(data.data() + at);
        z.avail_in = static_cast<uInt>(n);
        at += n;
        const int flush = at == data.size() ? Z_FINISH : Z_FULL_FLUSH;
        deflate(&z, flush);
    } while (at < data.size());
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Decoded {
    DecodeResult result;
    InflateFault fault;
    Bytes output;
    DWORD crc;
};

Decoded RunInflate(const Bytes& packed, bool deflate64 = false, int chunk = UnzipInputSize,
                   InflateLoop loop = InflateLoop::Best)
{
    MemoryUnzipStream s(packed, chunk);
    s.BeginMember(packed.size(), deflate64 ? 65536 : 32768);
    InflateFault fault = InflateFault::None;
    const DecodeResult r = Inflate(s, deflate64, &fault, loop);
    return {r, fault, s.output, ~s.crc};
}

// ---- streams made by zlib ----

TEST(Inflate, DecodesZlibStreamsOfEveryKind)
{
    struct Row {
        const char* note;
        std::size_t size;
        int level, strategy;
        std::size_t flushEvery;
        int chunk;
    };
    const Row rows[] = {
        {"empty input", 0, 6, Z_DEFAULT_STRATEGY, 0, 2048},
        {"stored blocks", 200000, 0, Z_DEFAULT_STRATEGY, 0, 2048},
        {"fixed codes", 150000, 6, Z_FIXED, 0, 2048},
        {"dynamic codes, several windows", 600000, 9, Z_DEFAULT_STRATEGY, 0, 2048},
        {"run-length matches (distance 1)", 100000, 6, Z_RLE, 0, 2048},
        {"huffman only", 100000, 6, Z_HUFFMAN_ONLY, 0, 2048},
        {"full flushes (empty stored blocks)", 120000, 6, Z_DEFAULT_STRATEGY, 5000, 2048},
        {"input in one-byte refills", 70000, 6, Z_DEFAULT_STRATEGY, 0, 1},
        {"input in 7-byte refills", 70000, 1, Z_DEFAULT_STRATEGY, 0, 7},
    };
    unsigned seed = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const Bytes data = SampleData(row.size, seed++);
        const Bytes packed = ZlibDeflate(data, row.level, row.strategy, row.flushEvery);
        for (const InflateLoop loop : {InflateLoop::Best, InflateLoop::Plain}) {
            const Decoded d = RunInflate(packed, false, row.chunk, loop);
            ASSERT_EQ(d.result, DecodeOk);
            EXPECT_TRUE(d.output == data);
            EXPECT_EQ(d.crc, crc32(0, data.data(), static_cast<uInt>(data.size())));
        }
    }
}

TEST(Inflate, LongRunsOfOneByteAndOfShortPatterns)
{
    for (std::size_t period : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 16u, 20u, 33u, 40u, 47u, 258u}) {
        SCOPED_TRACE(period);
        Bytes data(300000);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>('a' + i % period);
        for (const InflateLoop loop : {InflateLoop::Best, InflateLoop::Plain}) {
            const Decoded d = RunInflate(ZlibDeflate(data, 9), false, UnzipInputSize, loop);
            ASSERT_EQ(d.result, DecodeOk);
            EXPECT_TRUE(d.output == data);
        }
    }
}

// ---- the borders of the fast loop ----

// What zlib's inflate makes of a raw deflate stream; empty with ok false when it refuses it.
struct ZlibOutput {
    bool ok = false;
    Bytes output;
};

ZlibOutput ZlibInflate(const Bytes& packed)
{
    ZlibOutput r;
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    Bytes chunk(1u << 16);
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        r.output.insert(r.output.end(), chunk.data(), z.next_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    r.ok = rc == Z_STREAM_END;
    return r;
}

// One final block of fixed codes (RFC 1951 3.2.6), written op by op.
struct FixedBlock {
    BitWriter w;
    std::size_t produced = 0;

    FixedBlock()
    {
        w.Put(1, 1); // final block
        w.Put(1, 2); // fixed codes
    }
    void Literal(std::uint8_t b)
    {
        if (b < 144)
            w.PutCode(0x30 + b, 8);
        else
            w.PutCode(0x190 + (b - 144), 9);
        ++produced;
    }
    void LitLenCode(unsigned code)
    {
        if (code < 280)
            w.PutCode(code - 256, 7);
        else
            w.PutCode(0xC0 + (code - 280), 8);
    }
    // A match: its length code and extra bits, its distance code and extra bits.
    void Match(unsigned length, unsigned distance)
    {
        static const unsigned lenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                             35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const unsigned lenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        unsigned l = 28;
        while (lenBase[l] > length)
            --l;
        LitLenCode(257 + l);
        w.Put(length - lenBase[l], lenExtra[l]);
        Distance(distance);
        produced += length;
    }
    // A Deflate64 match longer than deflate's longest: code 285 and 16 extra bits.
    void LongMatch(unsigned length, unsigned distance)
    {
        LitLenCode(285);
        w.Put(length - 3, 16);
        Distance(distance);
        produced += length;
    }
    // A distance code and its extra bits (codes 30 and 31 for Deflate64's longer distances).
    void Distance(unsigned distance)
    {
        unsigned code = 0, base = 1, extra = 0;
        for (unsigned c = 0, b = 1; c < 32; ++c) {
            const unsigned e = c < 4 ? 0 : c / 2 - 1;
            if (b > distance)
                break;
            code = c;
            base = b;
            extra = e;
            b += 1u << e;
        }
        w.PutCode(code, 5);
        w.Put(distance - base, extra);
    }
    Bytes End()
    {
        LitLenCode(256);
        return w.Done();
    }
};

// Decodes a stream with our inflate, in refills of chunk bytes, and with zlib: both must accept it
// and agree, and our CRC must be that of zlib's output. Returns our output's size.
std::size_t ExpectSameAsZlib(const Bytes& packed, int chunk)
{
    const ZlibOutput z = ZlibInflate(packed);
    EXPECT_TRUE(z.ok) << "zlib refused the stream";
    const Decoded d = RunInflate(packed, false, chunk);
    EXPECT_EQ(d.result, DecodeOk);
    EXPECT_TRUE(d.output == z.output) << "ours " << d.output.size() << " bytes, zlib " << z.output.size();
    EXPECT_EQ(d.crc, crc32(0, z.output.data(), static_cast<uInt>(z.output.size())));
    return d.output.size();
}

// Streams that end exactly on, just before and just after the borders of the output window's
// halves (32 KiB each), and on the fast loop's margin before them: the output up to the end
// must be written whole, and nothing after it.
TEST(Inflate, OutputsEndingAtTheWindowBordersMatchZlib)
{
    std::vector<std::size_t> totals;
    for (std::size_t border : {32768u, 65536u, 98304u, 131072u})
        for (long delta = -300; delta <= 20; ++delta)
            if (delta >= -20 || delta % 7 == 0)
                totals.push_back(border + delta);
    std::mt19937 rng(21);
    for (std::size_t total : totals) {
        SCOPED_TRACE(total);
        FixedBlock b;
        for (int i = 0; i < 40; ++i)
            b.Literal(static_cast<std::uint8_t>(rng()));
        while (b.produced + 258 + 3 <= total)
            b.Match(258, 1 + rng() % 40);
        while (b.produced < total)
            b.Literal(static_cast<std::uint8_t>(rng()));
        ASSERT_EQ(ExpectSameAsZlib(b.End(), 2048), total);
    }
}

// Long matches at every offset around the borders: after a run of literals of each length, the
// matches that follow cross the fast loop's margin, the end of a half and the window's wrap at
// every position. Distances 1 (a run), short patterns, a plain copy and the full window.
TEST(Inflate, LongMatchesAcrossTheBordersMatchZlib)
{
    struct Row {
        unsigned distance;
        unsigned length;
        int chunk;
    };
    const Row rows[] = {{1, 258, 2048}, {3, 258, 2048}, {7, 257, 17}, {12, 258, 2048},
                        {300, 258, 2048}, {32768, 258, 2048}, {32768, 131, 33}};
    std::mt19937 rng(22);
    Bytes prefix(32768);
    for (auto& b : prefix)
        b = static_cast<std::uint8_t>(rng());
    for (const Row& row : rows) {
        for (unsigned lead = 0; lead < row.length + 3; ++lead) {
            SCOPED_TRACE(testing::Message() << "distance " << row.distance << " length " << row.length
                                            << " lead " << lead);
            FixedBlock b;
            // Enough literals first for the distance to stay inside the output.
            const std::size_t first = std::max<std::size_t>(row.distance, 1) + lead;
            for (std::size_t i = 0; i < first; ++i)
                b.Literal(prefix[i % prefix.size()]);
            while (b.produced < 3 * 32768 + 600)
                b.Match(row.length, row.distance);
            ExpectSameAsZlib(b.End(), row.chunk);
            if (HasFatalFailure() || HasFailure())
                return;
        }
    }
}

// A few literals with codes of one to three bits make entries of two literals each. Outputs of
// every length around the borders, made by zlib with literals alone and with matches.
TEST(Inflate, ShortLiteralCodesAroundTheBordersMatchZlib)
{
    std::mt19937 rng(23);
    for (int strategy : {Z_HUFFMAN_ONLY, Z_DEFAULT_STRATEGY}) {
        const std::size_t step = strategy == Z_HUFFMAN_ONLY ? 1 : 5;
        for (std::size_t total = 32768 - 290; total <= 32768 + 8; total += step) {
            SCOPED_TRACE(testing::Message() << "strategy " << strategy << " size " << total);
            Bytes data(total);
            for (auto& b : data) {
                const unsigned r = rng() % 16;
                b = r < 8 ? 'a' : r < 12 ? 'b' : r < 14 ? 'c' : static_cast<std::uint8_t>(rng());
            }
            const Bytes packed = ZlibDeflate(data, 6, strategy);
            const Decoded d = RunInflate(packed);
            ASSERT_EQ(d.result, DecodeOk);
            ASSERT_TRUE(d.output == data);
        }
    }
}

// ---- hand-built streams ----

// A fixed-code block: literal 'A', then length code 285 with the 16 extra bits 31, then distance
// code 31 with 14 zero extra bits, then end of block.
Bytes Deflate64LongMatch()
{
    BitWriter w;
    w.Put(1, 1);                      // final block
    w.Put(1, 2);                      // fixed codes
    w.PutCode(0x30 + 'A', 8);         // literal 'A' (0-143: 8 bits from 0x30)
    w.PutCode(0xC0 + (285 - 280), 8); // code 285 (280-287: 8 bits from 0xC0)
    w.Put(31, 16);                    // Deflate64: length 3 + 31 = 34
    w.PutCode(31, 5);                 // distance code 31
    w.Put(0, 14);                     // distance 49153: before the first byte, so zeros
    w.PutCode(0, 7);                  // end of block (256: 7 bits of 0)
    return w.Done();
}

// A fixed-code block: literal 'B', then two matches of 10 bytes whose sources lie before the
// member's first byte (distances 20 and 32768), then literals enough input that the fast loop
// decodes the matches, then end of block.
constexpr int TrailingLiterals = 32;
Bytes MatchesBeforeTheStart()
{
    BitWriter w;
    w.Put(1, 1);                      // final block
    w.Put(1, 2);                      // fixed codes
    w.PutCode(0x30 + 'B', 8);         // literal 'B'
    w.PutCode(264 - 256, 7);          // length 10 (256-279: 7 bits from 0)
    w.PutCode(8, 5);                  // distance code 8: 17 + 3 extra bits
    w.Put(3, 3);                      // distance 20
    w.PutCode(264 - 256, 7);          // length 10
    w.PutCode(29, 5);                 // distance code 29: 24577 + 13 extra bits
    w.Put(8191, 13);                  // distance 32768
    for (int i = 0; i < TrailingLiterals; ++i)
        w.PutCode(0x30 + 'C', 8);     // literal 'C'
    w.PutCode(0, 7);                  // end of block
    return w.Done();
}

TEST(Inflate, AMemberReadsZerosBeforeItsStartWhateverTheMemberBeforeItLeft)
{
    Bytes expected(21, 0);
    expected[0] = 'B';
    expected.insert(expected.end(), TrailingLiterals, 'C');
    const Bytes second = MatchesBeforeTheStart();
    // Members before it that end early in the window, past its first half, and after a wrap;
    // and one in a window of the other size.
    for (const std::size_t size : {5, 100, 40000, 200000, 70000}) {
        SCOPED_TRACE(size);
        const std::size_t windowBefore = size == 70000 ? 65536 : 32768;
        const Bytes data = SampleData(size, 11);
        const Bytes first = ZlibDeflate(data, 6);
        MemoryUnzipStream s(first);
        s.BeginMember(first.size(), windowBefore);
        ASSERT_EQ(Inflate(s, false), DecodeOk);
        ASSERT_TRUE(s.output == data);
        s.output.clear();
        s.NextInput(second);
        s.BeginMember(second.size(), 32768);
        ASSERT_EQ(Inflate(s, false), DecodeOk);
        EXPECT_TRUE(s.output == expected);
    }
}

// A caller's window smaller than the format's farthest distance is decoded by the careful loop
// alone, which wraps its copies at every run.
TEST(Inflate, AWindowSmallerThanDeflatesReachStillDecodes)
{
    const Bytes data = SampleData(200000, 12);
    const Bytes packed = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY, 0, 14);
    MemoryUnzipStream s(packed);
    s.BeginMember(packed.size(), 16384);
    ASSERT_EQ(Inflate(s, false), DecodeOk);
    EXPECT_TRUE(s.output == data);
}

TEST(Inflate, Deflate64LengthCode285AndDistanceCode31)
{
    const Decoded d = RunInflate(Deflate64LongMatch(), true);
    ASSERT_EQ(d.result, DecodeOk);
    Bytes expected(35, 0);
    expected[0] = 'A';
    EXPECT_TRUE(d.output == expected);

    // Under deflate, 285 is length 258 without extra bits and distance code 31 has no meaning.
    const Decoded plain = RunInflate(Deflate64LongMatch(), false);
    EXPECT_EQ(plain.result, DecodeBadData);
    EXPECT_EQ(plain.fault, InflateFault::InvalidSymbol);
}

// A Deflate64 block of fixed codes: literals, one match longer than deflate's longest, then
// literals enough input that the fast loop goes on past the match; and the output it makes.
struct LongMatchStream {
    Bytes packed, expected;
};
LongMatchStream Deflate64LiteralsThenLongMatch(std::size_t literals, unsigned length, unsigned distance)
{
    FixedBlock b;
    Bytes expected;
    auto literal = [&](std::uint8_t byte) {
        b.Literal(byte);
        expected.push_back(byte);
    };
    for (std::size_t i = 0; i < literals; ++i)
        literal(static_cast<std::uint8_t>((i * 7) % 251));
    b.LongMatch(length, distance);
    for (std::size_t i = 0; i < length; ++i)
        expected.push_back(expected[expected.size() - distance]);
    for (unsigned byte = 0; byte < 64; ++byte)
        literal(static_cast<std::uint8_t>(byte));
    return {b.End(), expected};
}

// Both fast loops decode the stream to its output.
void ExpectDeflate64Output(const LongMatchStream& stream, int chunk)
{
    for (const InflateLoop loop : {InflateLoop::Best, InflateLoop::Plain}) {
        const Decoded d = RunInflate(stream.packed, true, chunk, loop);
        ASSERT_EQ(d.result, DecodeOk);
        EXPECT_TRUE(d.output == stream.expected) << d.output.size() << " bytes of " << stream.expected.size();
    }
}

// Deflate64 literals that end the first half (64 KiB) in the middle of a round of the fast loop,
// then the longest match (it runs past the window's end) and more literals: the match is copied
// by the careful path, which must begin in the next half. Every phase of the round is tried, in
// refills of several sizes (each moves where the rounds begin).
TEST(Inflate, Deflate64MatchLongerThanAHalfRightAfterTheHalfsEnd)
{
    for (const int chunk : {UnzipInputSize, 4096, 1000}) {
        for (std::size_t literals = 65536 - 6; literals <= 65536 + 6; ++literals) {
            SCOPED_TRACE(testing::Message() << literals << " literals, refills of " << chunk);
            ExpectDeflate64Output(Deflate64LiteralsThenLongMatch(literals, 65538, 1), chunk);
        }
    }
}

// Deflate64 matches longer than deflate's longest whose source begins shortly before the window's
// end while the first half is being filled again: the source runs on across the window's end.
TEST(Inflate, Deflate64LongMatchWhoseSourceCrossesTheWindowsEnd)
{
    for (const unsigned distance : {1000u, 40000u}) {
        SCOPED_TRACE(distance);
        ExpectDeflate64Output(Deflate64LiteralsThenLongMatch(2 * 65536 + 100, 5000, distance), UnzipInputSize);
    }
}

// A dynamic block header with the given code lengths, sent with a code-length code that gives
// every length that occurs (all of 0-15 present, 4 bits each, so the code is complete).
void PutDynamicHeader(BitWriter& w, const std::vector<std::uint8_t>& lit, const std::vector<std::uint8_t>& dist)
{
    w.Put(lit.size() - 257, 5);
    w.Put(dist.size() - 1, 5);
    w.Put(19 - 4, 4);
    std::vector<std::uint8_t> clen(19, 0);
    for (unsigned i = 0; i < 16; ++i)
        clen[i] = 4;
    const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (unsigned i = 0; i < 19; ++i)
        w.Put(clen[order[i]], 3);
    const auto codes = CanonicalCodes(clen);
    for (auto l : lit)
        w.PutCode(codes[l], 4);
    for (auto l : dist)
        w.PutCode(codes[l], 4);
}

TEST(Inflate, DynamicBlockWith288And32CodesIsAccepted)
{
    // 224 codes of 8 bits and 64 of 9 bits fill the literal/length code space exactly.
    std::vector<std::uint8_t> lit(288, 8);
    std::fill(lit.begin() + 224, lit.end(), 9);
    std::vector<std::uint8_t> dist(32, 5);
    BitWriter w;
    w.Put(1, 1);
    w.Put(2, 2);
    PutDynamicHeader(w, lit, dist);
    const auto litCodes = CanonicalCodes(lit);
    w.PutCode(litCodes['K'], lit['K']);
    w.PutCode(litCodes[256], lit[256]);
    const Decoded d = RunInflate(w.Done());
    ASSERT_EQ(d.result, DecodeOk);
    EXPECT_EQ(d.output, Bytes{'K'});
}

TEST(Inflate, LoneDistanceCodeOfOneBitDecodes)
{
    // Literals 'a' to 'c', end of block and length code 257 (3 bytes) of 2 bits each (5 codes
    // need lengths 2,2,2,3,3); one distance code of 1 bit: incomplete, yet allowed.
    std::vector<std::uint8_t> lit(258, 0);
    lit['a'] = 2;
    lit['b'] = 2;
    lit['c'] = 2;
    lit[256] = 3;
    lit[257] = 3;
    std::vector<std::uint8_t> dist(1, 1);
    BitWriter w;
    w.Put(1, 1);
    w.Put(2, 2);
    PutDynamicHeader(w, lit, dist);
    const auto codes = CanonicalCodes(lit);
    for (char c : {'a', 'b', 'c'})
        w.PutCode(codes[static_cast<unsigned char>(c)], 2);
    w.PutCode(codes[257], 3);   // length 3
    w.PutCode(0, 1);            // distance code 0: distance 1
    w.PutCode(codes[256], 3);
    const Decoded d = RunInflate(w.Done());
    ASSERT_EQ(d.result, DecodeOk);
    EXPECT_EQ(std::string(d.output.begin(), d.output.end()), "abcccc");
}

// Dynamic blocks of hand-chosen codes, written symbol by symbol at random, ending around the
// first border of the window (and its fast-loop margin), decoded in large and in tiny refills:
// the root entries that join two literals or a length with its extra bits, the links of the
// longest codes beside the shortest, and joined entries whose second literal is the block's
// last byte or lies past the border.
struct CodeShape {
    const char* name;
    std::vector<std::pair<unsigned, std::uint8_t>> lit;    // symbol, code length
    std::vector<std::pair<unsigned, std::uint8_t>> dist;
};

Bytes RandomDynamicBlock(const CodeShape& shape, std::size_t total, std::mt19937& rng)
{
    static const unsigned lenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                         35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned lenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::vector<std::uint8_t> lit(286, 0), dist(30, 0);
    for (auto [sym, len] : shape.lit)
        lit[sym] = len;
    for (auto [sym, len] : shape.dist)
        dist[sym] = len;
    const auto litCodes = CanonicalCodes(lit);
    const auto distCodes = CanonicalCodes(dist);
    BitWriter w;
    w.Put(1, 1);
    w.Put(2, 2);
    PutDynamicHeader(w, lit, dist);
    std::vector<unsigned> literals, lengths;
    for (auto [sym, len] : shape.lit)
        (sym < 256 ? literals : lengths).push_back(sym);
    std::size_t produced = 0;
    while (produced < total) {
        const unsigned pick = rng() % (shape.lit.size() - 1);   // never the end before its time
        const unsigned sym = shape.lit[pick].first;
        if (sym < 256 || produced == 0) {
            const unsigned b = sym < 256 ? sym : literals[0];
            w.PutCode(litCodes[b], lit[b]);
            ++produced;
            continue;
        }
        const unsigned l = sym - 257;
        const unsigned length = lenBase[l] + (rng() % (1u << lenExtra[l]));
        if (produced + length > total)
            continue;
        // A distance this code offers that the output already reaches.
        const auto [d, dl] = shape.dist[rng() % shape.dist.size()];
        const unsigned dBase = d < 4 ? d + 1 : ((2u + (d & 1u)) << (d / 2 - 1)) + 1;
        const unsigned dExtra = d < 4 ? 0 : d / 2 - 1;
        const unsigned distance = dBase + (rng() % (1u << dExtra));
        if (distance > produced)
            continue;
        w.PutCode(litCodes[sym], lit[sym]);
        w.Put(length - lenBase[l], lenExtra[l]);
        w.PutCode(distCodes[d], dl);
        w.Put(distance - dBase, dExtra);
        produced += length;
    }
    w.PutCode(litCodes[256], lit[256]);
    return w.Done();
}

TEST(Inflate, HandChosenCodesAroundTheBordersMatchZlib)
{
    // Each literal/length code is complete; the end of block is the last symbol listed.
    const CodeShape shapes[] = {
        // Literals of 1 to 14 bits and two of 15 (the longest beside the shortest); the end and a
        // length of 15 bits, reached through links.
        {"staircase",
         {{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4}, {'e', 5}, {'f', 6}, {'g', 7}, {'h', 8}, {'i', 9},
          {'j', 10}, {'k', 11}, {'l', 12}, {'m', 13}, {'n', 14}, {265, 15}, {256, 15}},
         {{0, 1}, {9, 1}}},
        // Short literals and lengths whose extra bits join them in the root: 5 extra bits on a
        // 3-bit code, 1 on a 3-bit code.
        {"joined lengths",
         {{'a', 2}, {'b', 2}, {'c', 3}, {284, 3}, {265, 3}, {256, 3}},
         {{0, 1}, {10, 2}, {27, 2}}},
        // Literals of 5 and 6 bits, whose pairs just fill the root, beside codes of 15 bits.
        {"pairs at the root's width",
         {{'a', 5}, {'b', 5}, {'c', 5}, {'d', 5}, {'e', 5}, {'f', 5}, {'g', 5}, {'h', 5}, {'i', 5},
          {'j', 5}, {'k', 5}, {'l', 5}, {'m', 5}, {'n', 5}, {'o', 5}, {'p', 5}, {'q', 5}, {'r', 5},
          {'s', 5}, {'t', 5}, {'u', 5}, {'v', 5}, {'w', 5}, {'x', 5}, {'y', 5}, {'z', 5}, {'A', 5},
          {'B', 5}, {'C', 5}, {'D', 6}, {'E', 6}, {'F', 6}, {'G', 6}, {'P', 6}, {'H', 7}, {'I', 8}, {'J', 9},
          {'K', 10}, {'L', 11}, {'M', 12}, {'N', 13}, {'O', 14}, {258, 15}, {256, 15}},
         {{0, 2}, {3, 2}, {12, 2}, {20, 2}}},
        // Lengths whose code and extra bits just fill the root (6 + 5, 9 + 2) or take one bit
        // more (7 + 5, 10 + 2, and 11 + 1 on a code as long as the root), beside a length of a
        // root-wide code without extra bits; distances of up to 2 + 13 bits.
        {"lengths at the root's width",
         {{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4}, {'e', 5}, {284, 6}, {283, 7}, {269, 9}, {270, 10},
          {265, 11}, {264, 11}, {256, 8}},
         {{0, 1}, {4, 2}, {29, 2}}},
        // Literals and a length whose codes are as long as the root, so that a round may take
        // two root-wide literals and a root-wide length before its distance; distances of up to
        // 8 bits (the distance root's width) and 13 extra bits.
        {"root-wide codes before a distance",
         {{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4}, {'e', 5}, {'f', 6}, {'g', 7}, {'h', 8}, {'i', 9},
          {'j', 11}, {'k', 11}, {264, 11}, {256, 11}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {29, 8}}},
    };
    std::mt19937 rng(24);
    for (const CodeShape& shape : shapes) {
        for (std::size_t total = 32768 - 320; total <= 32768 + 8; total += 3) {
            SCOPED_TRACE(testing::Message() << shape.name << ", size " << total);
            const Bytes packed = RandomDynamicBlock(shape, total, rng);
            ASSERT_EQ(ExpectSameAsZlib(packed, total % 2 ? 2048 : 17), total);
        }
    }
}

TEST(Inflate, RefusedStreamsGiveTheirResults)
{
    struct Row {
        const char* note;
        Bytes stream;
        DecodeResult result;
        InflateFault fault;
    };
    std::vector<Row> rows;
    rows.push_back({"block type 3", {0x07}, DecodeBadData, InflateFault::BadBlockType});
    // final stored block, LEN 5, NLEN 0 instead of 0xFFFA
    rows.push_back({"stored NLEN not the complement", {0x01, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5},
                    DecodeBadData, InflateFault::StoredLength});
    auto repeatPast = [](unsigned sym) {
        // Code-length code: 0, 16, 17 and 18 with 2 bits each, canonical in symbol order:
        // 0 -> 00, 16 -> 01, 17 -> 10, 18 -> 11.
        BitWriter w;
        w.Put(1, 1);
        w.Put(2, 2);
        w.Put(0, 5);    // 257 literal/length codes
        w.Put(0, 5);    // 1 distance code: 258 lengths
        w.Put(0, 4);    // lengths for 16, 17, 18, 0
        for (int i = 0; i < 4; ++i)
            w.Put(2, 3);
        // 256 zeros via 18 (138) + 18 (118), then one literal 0 length: 257 done, 1 left.
        w.PutCode(3, 2);
        w.Put(127, 7);
        w.PutCode(3, 2);
        w.Put(107, 7);
        w.PutCode(0, 2);  // one 0: 257 lengths
        // Now a repeat of 3 or more with only 1 length left.
        w.PutCode(sym == 16 ? 1 : sym == 17 ? 2 : 3, 2);
        w.Put(0, sym == 16 ? 2 : sym == 17 ? 3 : 7);
        return w.Done();
    };
    rows.push_back({"code 16 repeats past the count", repeatPast(16), DecodeBadTables, InflateFault::RepeatPastCount});
    rows.push_back({"code 17 repeats past the count", repeatPast(17), DecodeBadTables, InflateFault::RepeatPastCount});
    rows.push_back({"code 18 runs past the count", repeatPast(18), DecodeBadData, InflateFault::ZeroRunPastCount});
    {
        // Code-length code with a single length of 1: incomplete.
        BitWriter w;
        w.Put(1, 1);
        w.Put(2, 2);
        w.Put(0, 5);
        w.Put(0, 5);
        w.Put(0, 4);
        w.Put(0, 3);
        w.Put(0, 3);
        w.Put(0, 3);
        w.Put(1, 3);
        rows.push_back({"incomplete code-length code", w.Done(), DecodeBadData, InflateFault::CodeLengthCode});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // As it is, the code lengths are read near the input's end (the careful reader); with
        // bytes after it, through the local bit buffer.
        for (const std::size_t after : {std::size_t{0}, std::size_t{16}}) {
            SCOPED_TRACE(after);
            Bytes stream = row.stream;
            stream.resize(stream.size() + after);
            const Decoded d = RunInflate(stream);
            EXPECT_EQ(d.result, row.result);
            EXPECT_EQ(d.fault, row.fault);
        }
    }
}

TEST(Inflate, TruncatedStreamRunsOutOfInput)
{
    const Bytes data = SampleData(100000, 7);
    const Bytes packed = ZlibDeflate(data, 6);
    for (std::size_t cut : {std::size_t{1}, packed.size() / 2, packed.size() - 1}) {
        SCOPED_TRACE(cut);
        const Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(RunInflate(part).result, DecodeInputExhausted);
    }
}

TEST(Inflate, WriteFailureAndStopRequest)
{
    const Bytes data = SampleData(200000, 9);
    const Bytes packed = ZlibDeflate(data, 6);
    {
        MemoryUnzipStream s(packed);
        s.BeginMember(packed.size(), 32768);
        s.failWritesAfter = 40000;
        EXPECT_EQ(Inflate(s, false), DecodeWriteFailed);
    }
    {
        struct Stopping : MemoryUnzipStream {
            using MemoryUnzipStream::MemoryUnzipStream;
            int ReadInput(BYTE* b, int room) override
            {
                if (reads == 3)
                    stopRequested = true;
                return MemoryUnzipStream::ReadInput(b, room);
            }
        } s(packed, 2048);   // small refills: the stop comes while most of the data is still unread
        s.BeginMember(packed.size(), 32768);
        EXPECT_EQ(Inflate(s, false), DecodeStopped);
    }
}

TEST(Inflate, BitReaderStopsJustBehindTheStream)
{
    // A gzip-style trailer after the deflate data is read from the same bits.
    const Bytes data = SampleData(5000, 3);
    Bytes packed = ZlibDeflate(data, 6);
    const std::size_t end = packed.size();
    for (std::uint8_t b : {0x12, 0x34, 0x56, 0x78})
        packed.push_back(b);
    MemoryUnzipStream s(packed);
    s.BeginMember(packed.size(), 32768);
    ASSERT_EQ(Inflate(s, false), DecodeOk);
    s.AlignToByte();
    EXPECT_EQ(s.BytesConsumed(), end);
    EXPECT_EQ(s.GetBits(16), 0x3412u);
    EXPECT_EQ(s.GetBits(16), 0x7856u);
}

// A member's input stops at its packed size and two bytes of slack, whatever the refill size. A
// descriptor read behind it through the same bits (ExtendInput) gets the archive's bytes, not the
// zeros the bit reader supplied at the limit.
TEST(Inflate, InputStopsAtTheMemberAndExtendsToWhatFollowsIt)
{
    const Bytes data = SampleData(100000, 5);
    Bytes packed = ZlibDeflate(data, 6);
    const std::size_t end = packed.size();
    const Bytes descriptor = {0x50, 0x4B, 0x07, 0x08, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    packed.insert(packed.end(), descriptor.begin(), descriptor.end());
    for (int chunk : {UnzipInputSize, 2048, 7, 1}) {
        SCOPED_TRACE(chunk);
        MemoryUnzipStream s(packed, chunk);
        s.BeginMember(end, 32768);
        ASSERT_EQ(Inflate(s, false), DecodeOk);
        EXPECT_EQ(s.output, data);
        EXPECT_LE(s.consumedCount, end + UnzipReadSlack) << "no read past the slack";
        s.ExtendInput(8);
        s.AlignToByte();
        EXPECT_EQ(s.BytesConsumed(), end);
        EXPECT_EQ(s.GetBits(16), 0x4B50u);
        EXPECT_EQ(s.GetBits(16), 0x0807u);
        EXPECT_EQ(s.GetBits(16), 0x3412u);
        EXPECT_EQ(s.GetBits(16), 0x7856u);
        EXPECT_FALSE(s.InputOverrun());
        EXPECT_LE(s.consumedCount, end + 8 + UnzipReadSlack);
    }
}

// The bit reader at the limit: a look ahead past the member's data and slack is filled with zeros,
// which ExtendInput gives back to the archive's bytes when they were not consumed.
TEST(Inflate, ExtendInputReplacesTheZerosReadAtTheLimit)
{
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int chunk : {UnzipInputSize, 3, 1}) {
        SCOPED_TRACE(chunk);
        MemoryUnzipStream s(bytes, chunk);
        s.BeginMember(4, 32768);
        s.NeedBits(56);   // 4 bytes of data, 2 of slack, then a zero
        EXPECT_EQ(s.consumedCount, 4 + UnzipReadSlack);
        EXPECT_EQ(s.overread, 1u);
        EXPECT_EQ(s.GetBits(16), 0x0201u);
        s.ExtendInput(4);
        EXPECT_EQ(s.GetBits(16), 0x0403u);
        EXPECT_EQ(s.GetBits(16), 0x0605u);
        EXPECT_EQ(s.GetBits(16), 0x0807u);
        EXPECT_FALSE(s.InputOverrun());
        EXPECT_EQ(s.GetBits(16), 0x0A09u) << "the slack behind the extended data";
        EXPECT_EQ(s.GetBits(8), 0u) << "then zeros again";
        EXPECT_TRUE(s.InputOverrun());
    }
}

}  // namespace
