// The ARJ half of the ARJ/LZH library: one local file header of an ARJ archive and the decoding
// of its data (methods 0 to 4), checked with the header's CRC-32.
#pragma once

#include <cstdint>

#include "codecs/decodeio.h"
#include "codecs/memberinfo.h"
#include "platform/win16/wintypes.h"

namespace kvcodecs {

inline constexpr std::uint32_t kArjSupportedMethods = 0x0000001F;  // methods 0 to 4
inline constexpr std::uint32_t kArjDictionary = 26624;

// Reads and checks the local header at `offset` and finds the data behind its extended headers.
// Returns UnpackOk, UnpackBadHeader, UnpackNotSupported or UnpackEncrypted.
UnpackResult ArjReadHeader(DecodeInput& in, std::uint64_t offset, bool callerDirectory,
                           MemberInfo& member);

// The body of UNARJFILE: the library's common frame (unpackframe.h) over the ARJ header reader
// and decoders.
UnpackResult ArjExtract(const char* archive, const char* target, WORD flags,
                        std::uint64_t headerOffset, HWND progressWindow, WORD commandId);

// Decodes the member's data into `out`; `crc` gets the finished CRC-32 of what was written.
// Returns UnpackOk, UnpackWriteError, UnpackReadError, UnpackBadHeader or UnpackCancelled.
UnpackResult ArjDecodeMember(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                             const MemberInfo& member, std::uint32_t& crc);

// The decoders ArjDecodeMember chooses by method, each reading from the member's data start.
UnpackResult ArjCopyStored(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                           const MemberInfo& member);
UnpackResult ArjDecodeMethods1To3(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                                  const MemberInfo& member);
UnpackResult ArjDecodeMethod4(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                              const MemberInfo& member);

}  // namespace kvcodecs
