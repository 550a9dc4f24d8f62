// Unreduce (ZIP methods 2 to 5, APPNOTE 5.2).
//
// State: the follower sets (256 sets of at most 64 bytes, zeroed, so an index past a set's
// length reads 0 and never leaves its set), the last byte decoded, and the DLE state machine.
// The member's unpacked size bounds the loop; the end of the input ends it as well.
#include "archive/unreduce.h"

#include <algorithm>
#include <array>
#include <memory>

namespace unreducedetail {

constexpr BYTE Dle = 144;

struct FollowerSets {
    std::array<std::array<BYTE, 64>, 256> follower{};
    std::array<BYTE, 256> length{};
};

// Bits needed to write n - 1 (at least 1): B(n) of APPNOTE.
unsigned IndexBits(unsigned n)
{
    unsigned bits = 1;
    while ((1u << bits) < n)
        ++bits;
    return bits;
}

void ReadFollowerSets(UnzipStream& s, FollowerSets& f)
{
    for (int set = 255; set >= 0; --set) {
        const unsigned n = s.GetBits(6);
        f.length[set] = static_cast<BYTE>(n);
        for (unsigned i = 0; i < n; ++i)
            f.follower[set][i] = static_cast<BYTE>(s.GetBits(8));
    }
}

BYTE NextByte(UnzipStream& s, const FollowerSets& f, BYTE last)
{
    const unsigned n = f.length[last];
    if (n == 0 || s.GetBits(1))
        return static_cast<BYTE>(s.GetBits(8));
    return f.follower[last][s.GetBits(IndexBits(n))];
}

}  // namespace unreducedetail

DecodeResult Unreduce(UnzipStream& s, int factor, std::uint64_t unpackedSize)
{
    using namespace unreducedetail;
    s.ResetInput();
    factor = std::clamp(factor, 1, 4);
    const unsigned lengthMask = 0xFFu >> factor;            // 127, 63, 31, 15
    const unsigned distanceShift = 8 - static_cast<unsigned>(factor);
    auto sets = std::make_unique<FollowerSets>();
    ReadFollowerSets(s, *sets);

    std::uint64_t left = unpackedSize;
    BYTE last = 0;
    int state = 0;
    unsigned v = 0, length = 0;
    while (left > 0 && !s.InputOverrun()) {
        const BYTE c = NextByte(s, *sets, last);
        last = c;
        switch (state) {
        case 0:
            if (c != Dle) {
                if (!s.PutByte(c))
                    return DecodeWriteFailed;
                --left;
            } else {
                state = 1;
            }
            break;
        case 1:
            if (c == 0) {
                if (!s.PutByte(Dle))
                    return DecodeWriteFailed;
                --left;
                state = 0;
            } else {
                v = c;
                length = v & lengthMask;
                state = length == lengthMask ? 2 : 3;
            }
            break;
        case 2:
            length += c;
            state = 3;
            break;
        default: {
            const std::size_t distance = ((v >> distanceShift) << 8) + c + 1;
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(length + 3, left));
            if (!s.CopyMatch(distance, count))
                return DecodeWriteFailed;
            left -= count;
            state = 0;
            break;
        }
        }
    }
    return s.FinishOutput() ? DecodeOk : DecodeWriteFailed;
}
