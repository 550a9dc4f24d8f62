// What the ARJ and LZH header readers find out about one member.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

namespace kvcodecs {

struct MemberInfo {
  int method = 0;                  // the format's method number (LZH: entry of the method table)
  bool directory = false;
  std::uint64_t dataStart = 0;     // archive position of the compressed data
  std::uint64_t compressedSize = 0;
  std::uint64_t originalSize = 0;
  DWORD dosDateTime = 0;           // packed DOS date-time, date in the high word
  bool hasCrc = false;             // a member without a stored CRC counts as correct
  std::uint32_t crc = 0;           // CRC-16 (LZH) or CRC-32 (ARJ) of the original data
};

// Seconds since 1970 as a DOS date-time, by whole days from 1970-01-01 and the time of day,
// without a time-zone correction (Unix hosts store UTC and the archivers convert no further).
// Dates before 1980 or after 2107, which DOS cannot hold, are clamped to its range.
DWORD UnixTimeToDosDateTime(std::uint32_t seconds);

// Little-endian fields of the archive headers.
inline std::uint16_t ReadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace kvcodecs
