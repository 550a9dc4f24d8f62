// SHA-1 (FIPS 180-1) and the first SHA of FIPS 180 (SHA-0) over data handed over in pieces.
//
// The piece protocol is that of TCR (foundation/crdigest.h): full pieces of 4096 bytes go to Update,
// the last piece (0 to 4096 bytes) to Final together with the whole message length. SHA-1 blocks
// are compressed with the processor's SHA extensions where it has them, chosen once, and with the
// plain code otherwise; both give the same digest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16/wintypes.h"
#include "foundation/crdigest.h"

// Where a TSHA's input comes from. Kept for the published interface; input is always memory.
enum class TSourceType { SourceFile, SourceByteArray, SourceString };

class TSHA {
public:
    TSourceType InputType = TSourceType::SourceByteArray;
    const BYTE* input = nullptr;  // the current piece
    BYTE* result = nullptr;       // where CopyDigest writes 20 bytes
    std::int32_t InputLength = 0; // bytes in the current piece, 0 to 4096
    // true = SHA-1 (the schedule word rotated by one bit), false = SHA-0. New objects make SHA-0;
    // every caller of the program sets it.
    bool newsha = false;

    void Init();
    // Adds a piece of whole 64-byte blocks (at most 4096 bytes).
    void Update();
    // Adds the last piece and pads it; total is the length of the whole message in bytes.
    void Final(std::uint64_t total);
    // H0 to H4, each word most significant byte first.
    void CopyDigest() const;

private:
    void Compress(const BYTE* data, std::size_t blocks);

    std::uint32_t h_[5] = {};
};

// The one-call form: the digest of a buffer by the piece protocol (20 bytes to result).
void ComputeSha1(const void* data, std::size_t length, BYTE* result, bool newsha);

// The SHA-1 block compression the processor allows, and the plain code alone.
void Sha1CompressBlocks(std::uint32_t state[5], const BYTE* data, std::size_t blocks);
void Sha1CompressBlocksPlain(std::uint32_t state[5], const BYTE* data, std::size_t blocks);
// Whether Sha1CompressBlocks uses the processor's SHA extensions here.
bool Sha1UsesExtensions();
