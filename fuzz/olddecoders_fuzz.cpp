// Explode, unshrink and unreduce over arbitrary data: the first byte chooses the method and the
// general-purpose flags, the second the claimed unpacked size (in KB). No crash, no read outside
// the window, and never more output than the claimed size (unshrink: than its code budget allows).
#include <cstdint>
#include <cstdlib>

#include "archive/explode.h"
#include "archive/unreduce.h"
#include "archive/unshrink.h"
#include "tests/archive/memstream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const unsigned method = 1 + data[0] % 6;   // 1 shrink, 2-5 reduce, 6 implode
    const WORD flags = static_cast<WORD>((data[0] >> 3) & 6);
    const std::uint64_t unpacked = (std::uint64_t{data[1]} + 1) * 1024;
    const std::span<const BYTE> body(data + 2, size - 2);
    MemoryUnzipStream s(body);
    s.keepOutput = false;
    s.BeginMember(body.size(), method >= 2 && method <= 5 ? UnreduceWindow : 32768);
    if (method == 1)
        (void)Unshrink(s);
    else if (method <= 5)
        (void)Unreduce(s, static_cast<int>(method) - 1, unpacked);
    else
        (void)Explode(s, flags, unpacked);
    if (method != 1 && s.bytesWritten > unpacked)
        std::abort();
    return 0;
}
