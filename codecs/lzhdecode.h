// The LZH half of the ARJ/LZH library: one member header of an LHA archive (header levels 0, 1
// and 2) and the decoding of its data, checked with the header's CRC-16.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codecs/decodeio.h"
#include "codecs/memberinfo.h"
#include "platform/win16/wintypes.h"

namespace kvcodecs {

// The method table; bit n of the supported mask belongs to entry n.
inline constexpr std::array<const char*, 9> kLzhMethods{"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-",
                                                        "-lh5-", "-lzs-", "-lz5-", "-lz4-"};
inline constexpr std::uint32_t kLzhSupportedMethods = 0x000001B3;  // lh0 lh1 lh4 lh5 lz5 lz4

// The size of the header buffer: no header the library reads is longer.
inline constexpr std::size_t kLzhHeaderBuffer = 2600;

// CRC-16/ARC (reflected polynomial 0x8005, start 0, no final XOR), the CRC of LHA members.
std::array<std::uint16_t, 256> MakeCrc16Table();
std::uint16_t Crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data);

// Reads and checks the member header at `offset`. Returns UnpackOk, UnpackBadHeader (short or
// malformed header) or UnpackNotSupported (unknown or refused method, unless a directory).
// `callerDirectory`: the caller's flag says the member is a directory.
UnpackResult LzhReadHeader(DecodeInput& in, std::uint64_t offset, bool callerDirectory,
                           MemberInfo& member);

// The body of UNLZHFILE: the library's common frame (unpackframe.h) over the LZH header reader
// and decoders.
UnpackResult LzhExtract(const char* archive, const char* target, WORD flags,
                        std::uint64_t headerOffset, HWND progressWindow, WORD commandId);

// Decodes the member's data into `out`; `crc` gets the CRC-16 of what was written.
// Returns UnpackOk, UnpackWriteError, UnpackReadError, UnpackBadHeader or UnpackCancelled; a member
// whose output is not exactly its original size is UnpackBadHeader, never UnpackOk.
UnpackResult LzhDecodeMember(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                             const MemberInfo& member, std::uint32_t& crc);

// The two decoders LzhDecodeMember chooses, each reading from the member's data start: the stored
// copy (-lh0-, -lz4-) and the sliding dictionary (-lh1-, -lh4-, -lh5-, -lz5-).
UnpackResult LzhCopyStored(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                           const MemberInfo& member);
UnpackResult LzhDecodeSlide(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                            const MemberInfo& member);

}  // namespace kvcodecs
