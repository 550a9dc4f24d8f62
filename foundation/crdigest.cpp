#include "foundation/crdigest.h"

#include <bit>
#include <cstring>
#include <utility>

// ---- constants ----

namespace {

constexpr std::uint32_t InitialState[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

// The MD5 sine table: floor(abs(sin(i + 1)) * 2^32), RFC 1321 section 3.4.
constexpr std::uint32_t Md5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline std::uint32_t LoadLe32(const BYTE* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}

inline void StoreLe32(BYTE* p, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

// ---- MD5 rounds (RFC 1321 section 3.4) ----

// One step: a = b + rotl(a + f(b, c, d) + x[k] + K[i], s). The round functions are written in
// the forms that need the fewest operations; their values are those of the RFC.
template <int I>
inline void Md5Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                    const std::uint32_t* x)
{
    constexpr int Round = I / 16;
    constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    constexpr int Word = Round == 0   ? I
                         : Round == 1 ? (5 * I + 1) % 16
                         : Round == 2 ? (3 * I + 5) % 16
                                      : (7 * I) % 16;
    // The word and the constant are added first: they do not wait for the step before. In the
    // second round the two halves of G = (b & d) | (c & ~d) never share a bit, so they are added
    // one by one and the half without b goes in before b is known.
    a += x[Word] + Md5K[I];
    if constexpr (Round == 0) {
        a += d ^ (b & (c ^ d));
    } else if constexpr (Round == 1) {
        a += c & ~d;
        a += b & d;
    } else if constexpr (Round == 2) {
        a += b ^ c ^ d;
    } else {
        a += c ^ (b | ~d);
    }
    a = b + std::rotl(a, Shifts[Round][I % 4]);
}

template <int... I>
inline void Md5Steps(std::uint32_t s[4], const std::uint32_t* x, std::integer_sequence<int, I...>)
{
    std::uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
    // The four words take turns as the one changed: a, d, c, b, a, ...
    (([&] {
         if constexpr (I % 4 == 0)
             Md5Step<I>(a, b, c, d, x);
         else if constexpr (I % 4 == 1)
             Md5Step<I>(d, a, b, c, x);
         else if constexpr (I % 4 == 2)
             Md5Step<I>(c, d, a, b, x);
         else
             Md5Step<I>(b, c, d, a, x);
     }()),
     ...);
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
}

// ---- MD4 rounds (RFC 1320 section 3.4) ----

template <int I>
inline void Md4Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                    const std::uint32_t* x)
{
    constexpr int Round = I / 16;
    constexpr int J = I % 16;
    constexpr int Shifts[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
    // Round 2 takes the words column by column, round 3 in bit-reversed order.
    constexpr int Reversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    constexpr int Word = Round == 0 ? J : Round == 1 ? (J % 4) * 4 + J / 4 : Reversed[J];
    std::uint32_t f;
    std::uint32_t k;
    if constexpr (Round == 0) {
        f = d ^ (b & (c ^ d));
        k = 0;
    } else if constexpr (Round == 1) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x5A827999u;
    } else {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1u;
    }
    a = std::rotl(a + f + x[Word] + k, Shifts[Round][J % 4]);
}

template <int... I>
inline void Md4Steps(std::uint32_t s[4], const std::uint32_t* x, std::integer_sequence<int, I...>)
{
    std::uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
    (([&] {
         if constexpr (I % 4 == 0)
             Md4Step<I>(a, b, c, d, x);
         else if constexpr (I % 4 == 1)
             Md4Step<I>(d, a, b, c, x);
         else if constexpr (I % 4 == 2)
             Md4Step<I>(c, d, a, b, x);
         else
             Md4Step<I>(b, c, d, a, x);
     }()),
     ...);
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
}

// Pads the last piece in a stack buffer (piece + 0x80 + zeros to 56 mod 64 + the bit count) and
// returns the number of bytes to compress.
std::size_t PadLastPiece(BYTE* work, const BYTE* piece, std::size_t length, std::uint64_t bits)
{
    if (length != 0)
        std::memcpy(work, piece, length);
    std::size_t n = length;
    work[n++] = 0x80;
    while (n % 64 != 56)
        work[n++] = 0;
    StoreLe32(work + n, static_cast<std::uint32_t>(bits));
    StoreLe32(work + n + 4, static_cast<std::uint32_t>(bits >> 32));
    return n + 8;
}

template <typename Digest>
void ComputeByPieces(const void* data, std::size_t length, BYTE out[16], int mode)
{
    Digest d;
    d.result = out;
    d.Init();
    const BYTE* p = static_cast<const BYTE*>(data);
    while (length > DigestPiece) {
        d.input = p;
        d.InputLength = static_cast<std::int32_t>(DigestPiece);
        d.Update(mode);
        p += DigestPiece;
        length -= DigestPiece;
    }
    d.input = p;
    d.InputLength = static_cast<std::int32_t>(length);
    d.Final(mode);
    d.CopyDigest();
}

} // namespace

// ---- block compressions ----

void Md5CompressBlocks(std::uint32_t state[4], const BYTE* data, std::size_t blocks)
{
    for (; blocks != 0; --blocks, data += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLe32(data + 4 * i);
        Md5Steps(state, x, std::make_integer_sequence<int, 64>{});
    }
}

void Md4CompressBlocks(std::uint32_t state[4], const BYTE* data, std::size_t blocks)
{
    for (; blocks != 0; --blocks, data += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLe32(data + 4 * i);
        Md4Steps(state, x, std::make_integer_sequence<int, 48>{});
    }
}

// ---- TCR ----

void TCR::Init()
{
    std::memcpy(state_, InitialState, sizeof state_);
    bitCount_ = 0;
}

void TCR::Update(int mode)
{
    bitCount_ += static_cast<std::int64_t>(InputLength) * 8;
    const std::size_t blocks = static_cast<std::size_t>(InputLength) / 64;
    if (mode == ModeMd4)
        Md4CompressBlocks(state_, input, blocks);
    else
        Md5CompressBlocks(state_, input, blocks);
}

void TCR::Final(int mode)
{
    bitCount_ += static_cast<std::int64_t>(InputLength) * 8;
    alignas(16) BYTE work[DigestPiece + 72];
    const std::size_t n = PadLastPiece(work, input, static_cast<std::size_t>(InputLength),
                                       static_cast<std::uint64_t>(bitCount_));
    if (mode == ModeMd4)
        Md4CompressBlocks(state_, work, n / 64);
    else
        Md5CompressBlocks(state_, work, n / 64);
}

void TCR::CopyDigest() const
{
    for (int i = 0; i < 4; ++i)
        StoreLe32(result + 4 * i, state_[i]);
}

// ---- one-call forms ----

void ComputeMd5(const void* data, std::size_t length, BYTE out[16])
{
    ComputeByPieces<TCR>(data, length, out, TCR::ModeMd5);
}

void ComputeMd4(const void* data, std::size_t length, BYTE out[16])
{
    ComputeByPieces<TCR>(data, length, out, TCR::ModeMd4);
}
