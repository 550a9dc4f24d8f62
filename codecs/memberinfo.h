// What the ARJ and LZH header readers find out about one member.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win16/wintypes.h"

namespace kvcodecs {

struct MemberInfo {
    int method = 0;  // the format's method number (LZH: entry of the method table)
    bool directory = false;
    std::uint64_t dataStart = 0;  // archive position of the compressed data
    std::uint64_t compressedSize = 0;
    std::uint64_t originalSize = 0;
    DWORD dosDateTime = 0;  // packed DOS date-time, date in the high word
    bool hasCrc = false;    // a member without a stored CRC counts as correct
    std::uint32_t crc = 0;  // CRC-16 (LZH) or CRC-32 (ARJ) of the original data
    // The member's path as the archive stores it, in ANSI with '\' between its parts: the frame
    // finds where the archive's names begin in the target by it.
    std::string name;
};

// Seconds since 1970 as the member's DOS date-time: local time with the daylight saving of that
// date, the one conversion the listing uses as well (and `arj v` and `lha v` show).
DWORD UnixTimeToDosDateTime(std::uint32_t seconds);

// An OEM path from a header as ANSI, with '/' (and LHA's 0xFF) turned into '\'.
std::string StoredNameToAnsi(std::string_view oem);

// Little-endian fields of the archive headers.
inline std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace kvcodecs
