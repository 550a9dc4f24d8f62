#include "foundation/shadigest.h"

#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

// ---- plain code ----

namespace {

constexpr std::uint32_t InitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                           0xC3D2E1F0u};

inline std::uint32_t LoadBe32(const BYTE* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    return v;
}

inline void StoreBe32(BYTE* p, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

// One step t of the 80: the schedule word is made in place in the sixteen-word buffer from
// step 16 on, rotated by one bit for SHA-1 only (the one change of FIPS 180-1 to FIPS 180).
template <int T, bool Rotate>
inline void ShaStep(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                    std::uint32_t& e, std::uint32_t* w)
{
    std::uint32_t x;
    if constexpr (T < 16) {
        x = w[T];
    } else {
        x = w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15];
        if constexpr (Rotate)
            x = std::rotl(x, 1);
        w[T & 15] = x;
    }
    std::uint32_t f;
    std::uint32_t k;
    if constexpr (T < 20) {
        f = d ^ (b & (c ^ d));
        k = 0x5A827999u;
    } else if constexpr (T < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1u;
    } else if constexpr (T < 60) {
        f = (b & c) | (d & (b | c));
        k = 0x8F1BBCDCu;
    } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6u;
    }
    const std::uint32_t temp = std::rotl(a, 5) + f + e + k + x;
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = temp;
}

template <bool Rotate, int... T>
inline void ShaSteps(std::uint32_t h[5], std::uint32_t* w, std::integer_sequence<int, T...>)
{
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    (ShaStep<T, Rotate>(a, b, c, d, e, w), ...);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

template <bool Rotate>
void CompressPlain(std::uint32_t h[5], const BYTE* data, std::size_t blocks)
{
    for (; blocks != 0; --blocks, data += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBe32(data + 4 * i);
        ShaSteps<Rotate>(h, w, std::make_integer_sequence<int, 80>{});
    }
}

// ---- SHA extensions ----

#if defined(__x86_64__)
#define KV_SHA_EXTENSIONS 1
#define KV_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds G (rounds 4G to 4G+3). The message words of four groups sit in m[0..3] in turn;
// group G uses m[G % 4], and the schedule of group G + 4 is built from the four words ahead of it
// (msg1 of the two oldest, xor of the third, msg2 of the newest). eNext is the state word A of
// four rounds back, which sha1nexte turns into the E of this group.
template <int G>
KV_SHA_TARGET inline void ShaNiGroup(__m128i (&m)[4], __m128i& abcd, __m128i& e0, __m128i& eBack)
{
    __m128i e;
    if constexpr (G == 0)
        e = _mm_add_epi32(e0, m[0]);
    else
        e = _mm_sha1nexte_epu32(eBack, m[G % 4]);
    eBack = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, G / 5);
    if constexpr (G >= 3 && G <= 18)
        m[(G + 1) % 4] = _mm_sha1msg2_epu32(m[(G + 1) % 4], m[G % 4]);
    if constexpr (G >= 1 && G <= 16)
        m[(G + 3) % 4] = _mm_sha1msg1_epu32(m[(G + 3) % 4], m[G % 4]);
    if constexpr (G >= 2 && G <= 17)
        m[(G + 2) % 4] = _mm_xor_si128(m[(G + 2) % 4], m[G % 4]);
}

template <int... G>
KV_SHA_TARGET inline void ShaNiGroups(__m128i (&m)[4], __m128i& abcd, __m128i& e0,
                                      __m128i& eBack, std::integer_sequence<int, G...>)
{
    (ShaNiGroup<G>(m, abcd, e0, eBack), ...);
}

KV_SHA_TARGET void CompressWithExtensions(std::uint32_t h[5], const BYTE* data, std::size_t blocks)
{
    // The words of one block are big-endian; the instructions take A in the highest lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
    for (; blocks != 0; --blocks, data += 64) {
        const __m128i abcdSaved = abcd;
        const __m128i e0Saved = e0;
        __m128i m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        __m128i eBack;
        ShaNiGroups(m, abcd, e0, eBack, std::make_integer_sequence<int, 20>{});
        e0 = _mm_sha1nexte_epu32(eBack, e0Saved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

bool CpuHasShaExtensions()
{
    // Asked once, like the CRC-32's folding: leaf 7 EBX bit 29 is SHA, leaf 1 ECX bits 9 and 19
    // are SSSE3 and SSE4.1.
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        const bool sse = (c & (1u << 9)) && (c & (1u << 19));
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        return sse && (b & (1u << 29));
    }();
    return has;
}
#endif

} // namespace

// ---- block compressions ----

void Sha1CompressBlocksPlain(std::uint32_t state[5], const BYTE* data, std::size_t blocks)
{
    CompressPlain<true>(state, data, blocks);
}

void Sha1CompressBlocks(std::uint32_t state[5], const BYTE* data, std::size_t blocks)
{
#ifdef KV_SHA_EXTENSIONS
    if (Sha1UsesExtensions()) {
        CompressWithExtensions(state, data, blocks);
        return;
    }
#endif
    Sha1CompressBlocksPlain(state, data, blocks);
}

bool Sha1UsesExtensions()
{
#ifdef KV_SHA_EXTENSIONS
    return CpuHasShaExtensions();
#else
    return false;
#endif
}

// ---- TSHA ----

void TSHA::Compress(const BYTE* data, std::size_t blocks)
{
    if (newsha)
        Sha1CompressBlocks(h_, data, blocks);
    else
        CompressPlain<false>(h_, data, blocks);
}

void TSHA::Init()
{
    std::memcpy(h_, InitialState, sizeof h_);
}

void TSHA::Update()
{
    Compress(input, static_cast<std::size_t>(InputLength) / 64);
}

void TSHA::Final(std::uint64_t total)
{
    alignas(16) BYTE work[DigestPiece + 72];
    std::size_t n = static_cast<std::size_t>(InputLength);
    if (n != 0)
        std::memcpy(work, input, n);
    work[n++] = 0x80;
    while (n % 64 != 56)
        work[n++] = 0;
    const std::uint64_t bits = total * 8;
    StoreBe32(work + n, static_cast<std::uint32_t>(bits >> 32));
    StoreBe32(work + n + 4, static_cast<std::uint32_t>(bits));
    Compress(work, (n + 8) / 64);
}

void TSHA::CopyDigest() const
{
    for (int i = 0; i < 5; ++i)
        StoreBe32(result + 4 * i, h_[i]);
}

// ---- one-call form ----

void ComputeSha1(const void* data, std::size_t length, BYTE* result, bool newsha)
{
    TSHA sha;
    sha.result = result;
    sha.Init();
    sha.newsha = newsha;
    const BYTE* p = static_cast<const BYTE*>(data);
    const std::size_t total = length;
    while (length > DigestPiece) {
        sha.input = p;
        sha.InputLength = static_cast<std::int32_t>(DigestPiece);
        sha.Update();
        p += DigestPiece;
        length -= DigestPiece;
    }
    sha.input = p;
    sha.InputLength = static_cast<std::int32_t>(length);
    sha.Final(total);
    sha.CopyDigest();
}
