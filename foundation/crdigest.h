// MD5 (RFC 1321) and MD4 (RFC 1320) over data that the caller hands over in pieces.
//
// The caller reads its data itself and feeds it in pieces of 4096 bytes: every full piece goes to
// Update, the last piece (0 to 4096 bytes, empty when the length is a multiple of 4096) to Final,
// which pads and finishes. The object keeps no allocation; Init starts a new digest on the same
// object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16/wintypes.h"

// The piece size of the protocol; Final's work buffer holds one piece plus the padding.
constexpr std::size_t DigestPiece = 4096;

class TCR {
public:
    // The final modes: which compression function pads and finishes the digest.
    static constexpr int ModeMd4 = 4;
    static constexpr int ModeMd5 = 5;

    const BYTE* input = nullptr;  // the current piece
    BYTE* result = nullptr;       // where CopyDigest writes 16 bytes
    std::int32_t InputLength = 0; // bytes in the current piece, 0 to 4096

    void Init();
    // Adds a piece of whole 64-byte blocks (at most 4096 bytes), with MD5 unless an MD4 is being
    // made: the mode must be the one Final is given, or a long MD4 would mix in MD5 blocks.
    void Update(int mode = ModeMd5);
    // Adds the last piece, pads it and finishes with MD5 (mode 5) or MD4 (mode 4).
    void Final(int mode);
    // A, B, C, D, each word least significant byte first.
    void CopyDigest() const;

private:
    std::uint32_t state_[4] = {};
    std::int64_t bitCount_ = 0;
};

// The 64-byte block compressions, for callers that walk their own blocks.
void Md5CompressBlocks(std::uint32_t state[4], const BYTE* data, std::size_t blocks);
void Md4CompressBlocks(std::uint32_t state[4], const BYTE* data, std::size_t blocks);

// The whole digest of one buffer in memory, by the piece protocol (16 bytes to out).
void ComputeMd5(const void* data, std::size_t length, BYTE out[16]);
void ComputeMd4(const void* data, std::size_t length, BYTE out[16]);
