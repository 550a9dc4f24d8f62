// Inflate: the decoder of ZIP methods 8 (deflate) and 9 (Deflate64) and of gzip members.
//
// Deflate (RFC 1951) is a sequence of blocks, each stored, with the fixed codes or with codes sent
// in its header. Deflate64 is the same with a 64 KB window, length code 285 carrying 16 extra bits
// (base 3) and distance codes 30 and 31 (bases 32769 and 49153, 14 extra bits each).
//
// The program's choices, where RFC 1951 leaves room or the program is lenient:
// - HLIT and HDIST accept every 5-bit value (up to 288 and 32 codes); codes 286 and 287, and
//   under deflate distance codes 30 and 31, are invalid only when they are used.
// - A distance code may be incomplete (as old packers wrote a lone distance code); a literal/length
//   code must be complete. A block without any distance code may use literals only.
// - A back reference that reaches before the member's first byte reads zeros.
// - Code 16 at the very start of the code lengths repeats length 0.
#pragma once

#include "archive/unzipstream.h"

// Why a stream was refused; for tests and the differential fuzz target.
enum class InflateFault {
    None,
    BadBlockType,        // block type 3
    StoredLength,        // NLEN is not the complement of LEN
    CodeLengthCode,      // the code-length code is not complete
    RepeatPastCount,     // code 16 or 17 repeats past the declared count (result 1)
    ZeroRunPastCount,    // code 18 runs past the declared count
    LiteralCode,         // the literal/length code does not build complete
    DistanceCode,        // the distance code is over-subscribed, or missing while lengths occur
    InvalidSymbol,       // code 286/287, an unused code, or a distance code without meaning
};

// Decodes one deflate (or Deflate64, with a 64 KB window set up by the caller) stream from the
// stream's input into its window, then writes what the window still holds. The caller has
// started the member (UnzipStream::BeginMember). Leaves the bit reader just behind the last block,
// so that a gzip trailer can be read from the same bits.
//
// The fast loop is compiled twice: for any processor, and for those with BMI2, which run that one
// unless a caller asks for the plain one (tests hold the two to the same output).
enum class InflateLoop { Best, Plain };
DecodeResult Inflate(UnzipStream& s, bool deflate64, InflateFault* fault = nullptr, InflateLoop loop = InflateLoop::Best);
