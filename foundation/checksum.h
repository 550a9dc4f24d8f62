// CRC-32 and Adler-32 of the program, and creating a file together with its missing directories.
//
// The CRC-32 is the reflected polynomial of ZIP and gzip (0xEDB88320), shared by ZIP, checksum
// files, split files and yEnc. Both running values belong to the caller, which starts and finishes
// them as its format requires: the update functions never invert.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/fileio.h"
#include "platform/win16/wintypes.h"

constexpr DWORD Crc32Polynomial = 0xEDB88320u;
// Adler-32: the largest prime below 65536, and the most bytes whose sums fit 32 bits before the
// sums must be reduced (255 * n * (n + 1) / 2 + (n + 1) * (65521 - 1) < 2^32 for n = 5552).
constexpr DWORD AdlerBase = 65521u;
constexpr std::size_t AdlerChunk = 5552;

// ---- CRC-32 ----

// Fills table with the CRC of each byte value: start with i, eight times shift right by one bit and,
// when the bit shifted out was 1, XOR the polynomial. The program's own table is made by it when
// the program is built.
constexpr void BuildCrc32Table(DWORD table[256])
{
    for (DWORD i = 0; i < 256; ++i) {
        DWORD value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ Crc32Polynomial : value >> 1;
        table[i] = value;
    }
}
// The unit's start routine, which chains its exit routine FreeCrc32Table. The table is made when
// the program is built, so a CRC taken before the start routine ran, or after the exit routine,
// is still right.
void InitChecksumUnit();
void FreeCrc32Table();

// The ways of taking the CRC, slowest first: the table; carry-less multiplication folding
// 16-byte blocks (PCLMULQDQ); the same on 64-byte blocks (VPCLMULQDQ with AVX-512). Every way
// gives the same value.
enum class Crc32Method { Table, Fold16, Fold64 };

// For each byte b: crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8). On processors with carry-less
// multiplication, long enough buffers are folded instead by the widest method the processor has,
// chosen when the program runs.
void Crc32Update(const void* buffer, std::size_t count, DWORD& crc);
// The same by one method (for the tests and the benchmark); false, leaving crc as it was, when
// the processor lacks it. Buffers too short for the method's first step go by the table.
[[nodiscard]] bool Crc32UpdateWith(Crc32Method method, const void* buffer, std::size_t count,
                                   DWORD& crc);
bool Crc32HasMethod(Crc32Method method);
void Crc32UpdateByte(BYTE b, DWORD& crc);

// ---- Adler-32 ----

// Low 16 bits s1, high 16 bits s2. A null buffer sets the value to 1 (the start value) and does
// nothing else; a count of 0 leaves it unchanged.
void Adler32Update(DWORD& adler, std::size_t count, const void* buffer);

// ---- creating a file with its directories ----

// Creates the file path (or, with directoryOnly, only its directories: up to the path's last "\",
// so a path ending in "\" has its last directory made too), creating every missing directory on
// the way; each directory made is reported to the directory tree's change queue. Returns the
// file's handle, or 0 when only directories were made; the caller tests LastFileError.
FsHandle CreateFileWithPath(LPCSTR path, bool directoryOnly);
// The same operation under the names its callers use; the last argument is not used.
FsHandle CreatePathDirs(LPCSTR path, bool directoryOnly = true, long ignored = 0);
FsHandle CreateFileWithDirs(LPCSTR path, bool directoryOnly = false, long ignored = 0);
