// Explode: the decoder of ZIP method 6 (imploded).
//
// An imploded member starts with two or three Shannon-Fano code descriptions (literals when
// general-purpose flag bit 2 is set, then lengths, then distances), then a bit per item: 1 a
// literal (through the literal code, or 8 raw bits without it), 0 a match (6 or 7 raw low
// distance bits as flag bit 1 chooses the 4 KB or 8 KB dictionary, the high distance bits
// through the distance code, the length through the length code, 8 raw bits more for length
// code 63). The codes are canonical prefix codes read with every bit inverted.
#pragma once

#include <cstdint>

#include "archive/unzipstream.h"

// Decodes unpackedSize bytes. flags are the member's general-purpose flags; the stream's packed
// size picks the distance lookup width (8 bits above 200000 bytes, else 7).
DecodeResult Explode(UnzipStream& s, WORD flags, std::uint64_t unpackedSize);
