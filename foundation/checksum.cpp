#include "foundation/checksum.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/general.h"
#include "foundation/treequeue.h"

// ---- tables ----

namespace {

constexpr DWORD Crc32OfByte(DWORD value)
{
    for (int bit = 0; bit < 8; ++bit)
        value = (value & 1u) ? (value >> 1) ^ Crc32Polynomial : value >> 1;
    return value;
}

// Slice k of the table gives the CRC of a byte followed by k zero bytes, so that eight input bytes
// can be folded into the running value with eight independent look-ups. Slice 0 is the table.
using CrcSlices = std::array<std::array<DWORD, 256>, 8>;

constexpr CrcSlices MakeCrcSlices()
{
    CrcSlices s{};
    for (DWORD i = 0; i < 256; ++i)
        s[0][i] = Crc32OfByte(i);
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

constexpr DWORD ZeroBytesFactor(std::size_t n)
{
    DWORD factor = 1u << 31; // the polynomial 1
    DWORD xPow8 = 1u << 23;  // x^8: one zero byte
    for (; n != 0; n >>= 1) {
        if (n & 1u)
            factor = MultModP(factor, xPow8);
        xPow8 = MultModP(xPow8, xPow8);
    }
    return factor;
}

// Long buffers are taken as four lanes side by side, each with its own running value, so that the
// four chains of table look-ups overlap; the lanes are joined by the zero-bytes factor of one lane.
constexpr std::size_t CrcLane = 4096;
constexpr DWORD CrcLaneFactor = ZeroBytesFactor(CrcLane);
static_assert(CrcLane % 8 == 0);

} // namespace

// ---- CRC-32 ----

void BuildCrc32Table(DWORD table[256])
{
    for (DWORD i = 0; i < 256; ++i)
        table[i] = Crc32OfByte(i);
}

void InitChecksumUnit() {}

void FreeCrc32Table() {}

const DWORD* Crc32Table()
{
    return CrcTable[0].data();
}

void Crc32Update(const void* buffer, std::size_t count, DWORD& crc)
{
    const BYTE* p = static_cast<const BYTE*>(buffer);
    DWORD c = crc;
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
    crc = c;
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
