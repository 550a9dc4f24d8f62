#include "foundation/checksum.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/cpufeatures.h"
#include "foundation/general.h"
#include "foundation/runtime.h"
#include "foundation/treequeue.h"

// ---- tables ----

namespace {

// Slice k of the table gives the CRC of a byte followed by k zero bytes, so that eight input bytes
// can be folded into the running value with eight independent look-ups. Slice 0 is the table.
using CrcSlices = std::array<std::array<DWORD, 256>, 8>;

constexpr CrcSlices MakeCrcSlices()
{
    CrcSlices s{};
    BuildCrc32Table(s[0].data());
    for (std::size_t k = 1; k < 8; ++k)
        for (DWORD i = 0; i < 256; ++i)
            s[k][i] = (s[k - 1][i] >> 8) ^ s[0][s[k - 1][i] & 0xFFu];
    return s;
}

constexpr CrcSlices CrcTable = MakeCrcSlices();

static_assert(CrcTable[0][1] == 0x77073096u, "first entry of the reflected ZIP table");
static_assert(CrcTable[0][255] == 0x2D02EF8Du, "last entry of the reflected ZIP table");

inline std::uint64_t LoadLe64(const BYTE* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// Folds eight input bytes into a running value (slicing by eight).
inline DWORD Crc32Step8(DWORD c, std::uint64_t word)
{
    const DWORD lo = static_cast<DWORD>(word) ^ c;
    const DWORD hi = static_cast<DWORD>(word >> 32);
    return CrcTable[7][lo & 0xFFu] ^ CrcTable[6][(lo >> 8) & 0xFFu] ^
           CrcTable[5][(lo >> 16) & 0xFFu] ^ CrcTable[4][lo >> 24] ^
           CrcTable[3][hi & 0xFFu] ^ CrcTable[2][(hi >> 8) & 0xFFu] ^
           CrcTable[1][(hi >> 16) & 0xFFu] ^ CrcTable[0][hi >> 24];
}

// The running value is linear in its start value: running it over n zero bytes multiplies it by
// x^(8n) modulo the polynomial. MultModP multiplies two values in that (reflected) field.
constexpr DWORD MultModP(DWORD a, DWORD b)
{
    DWORD product = 0;
    for (DWORD m = 1u << 31; m != 0; m >>= 1) {
        if (a & m)
            product ^= b;
        b = (b & 1u) ? (b >> 1) ^ Crc32Polynomial : b >> 1;
    }
    return product;
}

// x^n modulo the polynomial, in the reflected form of the running value (bit 31 is x^0): n times
// the step of the table, which multiplies by x.
constexpr DWORD PowerOfX(std::uint64_t n)
{
    DWORD value = 1u << 31; // the polynomial 1
    DWORD xPow = 1u << 30;  // x^1, squared on the way
    for (; n != 0; n >>= 1) {
        if (n & 1u)
            value = MultModP(value, xPow);
        xPow = MultModP(xPow, xPow);
    }
    return value;
}

constexpr DWORD ZeroBytesFactor(std::size_t n)
{
    return PowerOfX(8 * static_cast<std::uint64_t>(n));
}

// The folding constants are checked against the table when the program is built: the running
// value 1 (x^0) run over n zero bytes becomes x^(8n), and below the polynomial's degree a power of
// x is itself.
constexpr bool PowersOfXMatchTheTable()
{
    for (std::size_t bytes : {0u, 1u, 4u, 12u, 20u, 60u, 68u, 100u, 511u, 4096u}) {
        DWORD value = 1u << 31;
        for (std::size_t i = 0; i < bytes; ++i)
            value = CrcTable[0][value & 0xFFu] ^ (value >> 8);
        if (ZeroBytesFactor(bytes) != value)
            return false;
    }
    for (unsigned n = 0; n < 32; ++n)
        if (PowerOfX(n) != 1u << (31 - n))
            return false;
    return true;
}
static_assert(PowersOfXMatchTheTable(), "folding constants are powers of x modulo the polynomial");

// Long buffers are taken as four lanes side by side, each with its own running value, so that the
// four chains of table look-ups overlap; the lanes are joined by the zero-bytes factor of one lane.
constexpr std::size_t CrcLane = 4096;
constexpr DWORD CrcLaneFactor = ZeroBytesFactor(CrcLane);
static_assert(CrcLane % 8 == 0);

// The table method: lanes of eight-byte steps, then single bytes.
DWORD Crc32Table8(DWORD c, const BYTE* p, std::size_t count)
{
    while (count >= 4 * CrcLane) {
        DWORD c1 = 0, c2 = 0, c3 = 0;
        for (std::size_t i = 0; i < CrcLane; i += 8) {
            c = Crc32Step8(c, LoadLe64(p + i));
            c1 = Crc32Step8(c1, LoadLe64(p + CrcLane + i));
            c2 = Crc32Step8(c2, LoadLe64(p + 2 * CrcLane + i));
            c3 = Crc32Step8(c3, LoadLe64(p + 3 * CrcLane + i));
        }
        c = MultModP(CrcLaneFactor, c) ^ c1;
        c = MultModP(CrcLaneFactor, c) ^ c2;
        c = MultModP(CrcLaneFactor, c) ^ c3;
        p += 4 * CrcLane;
        count -= 4 * CrcLane;
    }
    for (; count >= 8; p += 8, count -= 8)
        c = Crc32Step8(c, LoadLe64(p));
    while (count--)
        c = CrcTable[0][(c ^ *p++) & 0xFFu] ^ (c >> 8);
    return c;
}

#if defined(__x86_64__)
#define KV_CRC_FOLDING 1

// Carry-less multiplication folding. A 16-byte block of the message is the polynomial
// H x^64 + L, H its first eight bytes (the higher powers). Carried T bits further on it becomes
// H x^(T+64) + L x^T, and reducing the two factors modulo the polynomial changes no CRC. The
// carry-less product of a 64-bit reflected H with a 33-bit reflected constant K is x^32 H K in
// the 128-bit reflected form, so the constants are x^(T+32) and x^(T-32) modulo the polynomial,
// reflected and shifted left by one bit; the product is at most 95 bits, so nothing is lost.
constexpr std::uint64_t FoldConstant(std::uint64_t n)
{
    return static_cast<std::uint64_t>(PowerOfX(n)) << 1;
}

constexpr std::size_t FoldBlock = 16;
constexpr std::size_t FoldLanes = 4;
constexpr std::size_t FoldStep = FoldLanes * FoldBlock;
// Below this many bytes the table method is about as quick.
constexpr std::size_t FoldMinimum = FoldStep;
// Four lanes move 512 bits at a time; one lane 128 bits.
constexpr std::uint64_t Fold512First = FoldConstant(512 + 32);
constexpr std::uint64_t Fold512Second = FoldConstant(512 - 32);
constexpr std::uint64_t Fold128First = FoldConstant(128 + 32);
constexpr std::uint64_t Fold128Second = FoldConstant(128 - 32);

// Carries the block acc over to the block next: its first half by the constant in the low half
// of k, its second half by the one in the high half.
__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldInto(__m128i acc, __m128i k,
                                                                 __m128i next)
{
    const __m128i first = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i second = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

inline __m128i Load128(const BYTE* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The folded block x0 and the tail p (count < FoldBlock bytes): their CRC from 0 by the table.
DWORD FinishFolded(__m128i x0, const BYTE* p, std::size_t count)
{
    alignas(16) BYTE rest[2 * FoldBlock];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x0);
    std::memcpy(rest + FoldBlock, p, count);
    return Crc32Table8(0, rest, FoldBlock + count);
}

// At least FoldMinimum bytes; unaligned buffers are read as they are.
__attribute__((target("pclmul,sse4.1"))) DWORD Crc32Folded(DWORD c, const BYTE* p,
                                                           std::size_t count)
{
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(Fold512Second),
                                        static_cast<long long>(Fold512First));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(Fold128Second),
                                        static_cast<long long>(Fold128First));

    // The running value enters as the first 32 bits of the message; the rest then counts from 0.
    __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = Load128(p + FoldBlock);
    __m128i x2 = Load128(p + 2 * FoldBlock);
    __m128i x3 = Load128(p + 3 * FoldBlock);
    p += FoldStep;
    count -= FoldStep;
    for (; count >= FoldStep; p += FoldStep, count -= FoldStep) {
        x0 = FoldInto(x0, k512, Load128(p));
        x1 = FoldInto(x1, k512, Load128(p + FoldBlock));
        x2 = FoldInto(x2, k512, Load128(p + 2 * FoldBlock));
        x3 = FoldInto(x3, k512, Load128(p + 3 * FoldBlock));
    }
    x1 = FoldInto(x0, k128, x1);
    x2 = FoldInto(x1, k128, x2);
    x0 = FoldInto(x2, k128, x3);
    for (; count >= FoldBlock; p += FoldBlock, count -= FoldBlock)
        x0 = FoldInto(x0, k128, Load128(p));
    return FinishFolded(x0, p, count);
}

// The same on 512-bit registers: each holds four 16-byte blocks side by side, and each of those
// is folded as one lane above. Four registers (256 bytes) per round keep the multipliers busy
// while earlier products are still under way; they move 2048 bits at a time, one register 512.
// Four are enough: where this was measured (AMD family 1Ah), a carry-less multiply starts every
// second cycle whatever the register's width and is ready five cycles later, so a round's eight
// multiplies take sixteen cycles while one register's chain (multiply, then the three-way XOR)
// takes about seven. A buffer in the caches is read faster than that, so more registers, aligned
// loads, or table or XOR-only work beside the folds (which takes issue slots from the
// multiplies) did not make the round shorter.
constexpr std::size_t WideBlock = 64;
constexpr std::size_t WideStep = 4 * WideBlock;
constexpr std::size_t WideMinimum = WideStep;
constexpr std::uint64_t Fold2048First = FoldConstant(2048 + 32);
constexpr std::uint64_t Fold2048Second = FoldConstant(2048 - 32);

#define KV_WIDE_TARGET target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")

__attribute__((KV_WIDE_TARGET)) inline __m512i FoldInto(__m512i acc, __m512i k, __m512i next)
{
    const __m512i first = _mm512_clmulepi64_epi128(acc, k, 0x00);
    const __m512i second = _mm512_clmulepi64_epi128(acc, k, 0x11);
    // second ^ first ^ next: the product made last is the one that may take over acc's register,
    // and the three-way XOR writes into its first operand, so no register copy joins the chain
    // from one round to the next.
    return _mm512_ternarylogic_epi64(second, first, next, 0x96);
}

__attribute__((KV_WIDE_TARGET)) inline __m512i Load512(const BYTE* at)
{
    return _mm512_loadu_si512(at);
}

__attribute__((KV_WIDE_TARGET)) inline __m512i EveryLane(std::uint64_t first, std::uint64_t second)
{
    const auto f = static_cast<long long>(first);
    const auto s = static_cast<long long>(second);
    return _mm512_set_epi64(s, f, s, f, s, f, s, f);
}

// One round: the four registers carried over the next 256 bytes.
__attribute__((KV_WIDE_TARGET)) inline void FoldRound(__m512i& x0, __m512i& x1, __m512i& x2,
                                                       __m512i& x3, __m512i k, const BYTE* p)
{
    x0 = FoldInto(x0, k, Load512(p));
    x1 = FoldInto(x1, k, Load512(p + WideBlock));
    x2 = FoldInto(x2, k, Load512(p + 2 * WideBlock));
    x3 = FoldInto(x3, k, Load512(p + 3 * WideBlock));
}

// A buffer this long is read from memory rather than the caches (it is larger than a core's share
// of the last-level cache). Its rounds ask for the lines PrefetchAhead bytes on, which the
// hardware's own prefetching does not reach in time, and read whole lines: an unaligned 64-byte
// load touches two. For buffers that the caches hold, both only cost time.
constexpr std::size_t FromMemory = 8u << 20;
constexpr std::size_t PrefetchAhead = 8192;

__attribute__((KV_WIDE_TARGET)) inline void PrefetchRound(const BYTE* p)
{
    for (std::size_t line = 0; line < WideStep; line += WideBlock)
        _mm_prefetch(reinterpret_cast<const char*>(p + PrefetchAhead + line), _MM_HINT_T0);
}

// At least WideMinimum bytes.
__attribute__((KV_WIDE_TARGET)) DWORD Crc32FoldedWide(DWORD c, const BYTE* p, std::size_t count)
{
    const bool fromMemory = count >= FromMemory;
    if (fromMemory) { // the bytes up to the first whole line by the table
        const std::size_t head = (0 - reinterpret_cast<std::uintptr_t>(p)) % WideBlock;
        c = Crc32Table8(c, p, head);
        p += head;
        count -= head;
    }
    const __m512i k2048 = EveryLane(Fold2048First, Fold2048Second);
    const __m512i k512 = EveryLane(Fold512First, Fold512Second);
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(Fold128Second),
                                        static_cast<long long>(Fold128First));

    __m512i x0 = _mm512_xor_si512(Load512(p),
                                  _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c))));
    __m512i x1 = Load512(p + WideBlock);
    __m512i x2 = Load512(p + 2 * WideBlock);
    __m512i x3 = Load512(p + 3 * WideBlock);
    p += WideStep;
    count -= WideStep;
    if (fromMemory)
        for (; count >= WideStep + PrefetchAhead; p += WideStep, count -= WideStep) {
            PrefetchRound(p);
            FoldRound(x0, x1, x2, x3, k2048, p);
        }
    for (; count >= WideStep; p += WideStep, count -= WideStep)
        FoldRound(x0, x1, x2, x3, k2048, p);
    x1 = FoldInto(x0, k512, x1);
    x2 = FoldInto(x1, k512, x2);
    x0 = FoldInto(x2, k512, x3);
    for (; count >= WideBlock; p += WideBlock, count -= WideBlock)
        x0 = FoldInto(x0, k512, Load512(p));

    // The register's four lanes are four blocks in a row: fold them into the last.
    __m128i x = _mm512_maskz_extracti32x4_epi32(0xF, x0, 0);
    x = FoldInto(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x0, 1));
    x = FoldInto(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x0, 2));
    x = FoldInto(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x0, 3));
    for (; count >= FoldBlock; p += FoldBlock, count -= FoldBlock)
        x = FoldInto(x, k128, Load128(p));
    return FinishFolded(x, p, count);
}

#endif

} // namespace

// ---- CRC-32 ----

void InitChecksumUnit()
{
    AddExitProc(&FreeCrc32Table);
}

// The table is part of the program image (made when the program is built, not on the heap at
// start), so the exit routine has no block to give back; a CRC taken after it ran is still right.
void FreeCrc32Table() {}

void Crc32Update(const void* buffer, std::size_t count, DWORD& crc)
{
    const BYTE* p = static_cast<const BYTE*>(buffer);
#ifdef KV_CRC_FOLDING
    if (count >= FoldMinimum) {
        const CpuFeatures& can = ProcessorFeatures();
        if (can.wideCarrylessMultiply && count >= WideMinimum) {
            crc = Crc32FoldedWide(crc, p, count);
            return;
        }
        if (can.carrylessMultiply) {
            crc = Crc32Folded(crc, p, count);
            return;
        }
    }
#endif
    crc = Crc32Table8(crc, p, count);
}

bool Crc32HasMethod(Crc32Method method)
{
#ifdef KV_CRC_FOLDING
    switch (method) {
    case Crc32Method::Table:
        return true;
    case Crc32Method::Fold16:
        return ProcessorFeatures().carrylessMultiply;
    case Crc32Method::Fold64:
        return ProcessorFeatures().wideCarrylessMultiply;
    }
    return false;
#else
    return method == Crc32Method::Table;
#endif
}

bool Crc32UpdateWith(Crc32Method method, const void* buffer, std::size_t count, DWORD& crc)
{
    if (!Crc32HasMethod(method))
        return false;
    const BYTE* p = static_cast<const BYTE*>(buffer);
#ifdef KV_CRC_FOLDING
    if (method == Crc32Method::Fold64 && count >= WideMinimum) {
        crc = Crc32FoldedWide(crc, p, count);
        return true;
    }
    if (method == Crc32Method::Fold16 && count >= FoldMinimum) {
        crc = Crc32Folded(crc, p, count);
        return true;
    }
#endif
    crc = Crc32Table8(crc, p, count);
    return true;
}

void Crc32UpdateByte(BYTE b, DWORD& crc)
{
    crc = CrcTable[0][(crc ^ b) & 0xFFu] ^ (crc >> 8);
}

// ---- Adler-32 ----

void Adler32Update(DWORD& adler, std::size_t count, const void* buffer)
{
    if (buffer == nullptr) {
        adler = 1;
        return;
    }
    const BYTE* p = static_cast<const BYTE*>(buffer);
    DWORD s1 = adler & 0xFFFFu;
    DWORD s2 = adler >> 16;
    while (count > 0) {
        std::size_t n = count < AdlerChunk ? count : AdlerChunk;
        count -= n;
        // Within one chunk the 32-bit sums cannot overflow (see AdlerChunk).
        while (n >= 4) {
            s1 += p[0]; s2 += s1;
            s1 += p[1]; s2 += s1;
            s1 += p[2]; s2 += s1;
            s1 += p[3]; s2 += s1;
            p += 4;
            n -= 4;
        }
        while (n--) {
            s1 += *p++;
            s2 += s1;
        }
        s1 %= AdlerBase;
        s2 %= AdlerBase;
    }
    adler = (s2 << 16) | s1;
}

// ---- creating a file with its directories ----

namespace {

// Where the walk over a path's directories begins: after the root of a drive path, after the
// share of a UNC path, after the first "\" of a relative path. npos when there is nothing to make.
std::size_t FirstDirToMake(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return (path.size() >= 3 && path[2] == '\\') ? 3 : 2;
    if (IsUncPath(path.c_str())) {
        const std::size_t server = path.find('\\', 2);
        if (server == std::string::npos)
            return std::string::npos;
        const std::size_t share = path.find('\\', server + 1);
        return share == std::string::npos ? std::string::npos : share + 1;
    }
    const std::size_t first = path.find('\\');
    return first == std::string::npos ? std::string::npos : first + 1;
}

// Makes each missing directory of the path, from its root on; the walk goes on after a failure.
void MakeMissingDirs(std::string& path)
{
    std::size_t start = FirstDirToMake(path);
    if (start == std::string::npos)
        return;
    for (std::size_t end = path.find('\\', start); end != std::string::npos;
         start = end + 1, end = path.find('\\', start)) {
        if (FsIsDirectory(path.substr(0, end).c_str()))
            continue;
        // Windows drops trailing blanks of a name; drop them from the path too, so that the
        // directories below it and the file land in the directory that was made.
        std::size_t last = end;
        while (last > start && path[last - 1] == ' ')
            --last;
        path.erase(last, end - last);
        end = last;
        if (end == start) {
            LastFileError = 2;
            continue;
        }
        const std::string dir = path.substr(0, end);
        FsMkDir(dir.c_str());
        if (LastFileError == 0)
            TreeDirAdded(dir.c_str());
    }
}

} // namespace

FsHandle CreateFileWithPath(LPCSTR path, bool directoryOnly)
{
    std::string work(path, strnlen(path, MAX_PATH - 1));
    FsHandle handle = 0;
    WORD code;
    if (directoryOnly) {
        code = FsIsDirectory(work.c_str()) ? 0 : 3;
    } else {
        handle = FsCreate(work.c_str(), 0);
        code = LastFileError;
    }
    // 3 (path not found) means missing directories. A host that cannot tell a missing folder
    // from a missing file reports 2 for the same case; nothing else can give 2 on a create.
    if (code != 3 && code != 2)
        return handle;
    LastFileError = 0;
    MakeMissingDirs(work);
    if (directoryOnly)
        return 0;
    return FsCreate(work.c_str(), 0);
}

FsHandle CreatePathDirs(LPCSTR path, bool directoryOnly, long)
{
    return CreateFileWithPath(path, directoryOnly);
}

FsHandle CreateFileWithDirs(LPCSTR path, bool directoryOnly, long)
{
    return CreateFileWithPath(path, directoryOnly);
}
