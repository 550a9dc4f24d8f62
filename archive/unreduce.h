// Unreduce: the decoder of ZIP methods 2 to 5 (reduced with compression factor 1 to 4).
//
// A reduced member starts with 256 follower sets (for byte 255 down to 0: a 6-bit count, then
// that many 8-bit followers). Each next byte is either 8 raw bits or, after a 0 bit, an index
// into the follower set of the byte before it. The bytes then pass a small state machine in
// which 144 (DLE) introduces a literal 144 or a match: the byte after DLE holds the length in its
// low bits (all ones: one more length byte follows) and the distance's high bits in its high
// bits; the next byte is the distance's low byte.
#pragma once

#include <cstdint>

#include "archive/unzipstream.h"

// The window an unreduce member uses (references wrap at 16 KB).
constexpr std::size_t UnreduceWindow = 16384;

// Decodes exactly unpackedSize bytes (fewer when the input ends first). factor is 1 to 4
// (method - 1). Answers DecodeOk or DecodeWriteFailed; stop requests are left to the engine.
DecodeResult Unreduce(UnzipStream& s, int factor, std::uint64_t unpackedSize);
