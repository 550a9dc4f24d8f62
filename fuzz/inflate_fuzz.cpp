// Differential fuzzing of inflate: the same raw deflate stream goes to our decoder and to zlib's.
// Both must give the same output, or both must fail -- except where the program is knowingly more
// lenient or stricter than zlib, which the decoder reports by its fault reason.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/inflate.h"
#include "tests/archive/memstream.h"

namespace {

constexpr std::size_t OutputCap = 1u << 20;

struct ZlibResult {
    bool ok = false;
    bool capped = false;
    const char* message = "";
    std::vector<BYTE> output;
};

ZlibResult ZlibInflate(const BYTE* data, std::size_t size)
{
    ZlibResult r;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        std::abort();
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    std::vector<BYTE> chunk(65536);
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        r.output.insert(r.output.end(), chunk.data(), z.next_out);
        if (r.output.size() > OutputCap) {
            r.capped = true;
            break;
        }
    } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    r.ok = rc == Z_STREAM_END;
    r.message = z.msg ? z.msg : "";
    inflateEnd(&z);
    return r;
}

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// zlib refuses these; the program accepts them on purpose.
bool ZlibStricter(const char* message)
{
    return Is(message, "invalid distances set") || Is(message, "too many length or distance symbols") ||
           Is(message, "invalid bit length repeat") || Is(message, "invalid distance too far back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZlibResult z = ZlibInflate(data, size);
    if (z.capped)
        return 0;
    MemoryUnzipStream s(std::span<const BYTE>(data, size));
    s.BeginMember(size, 32768);
    s.failWritesAfter = static_cast<long>(OutputCap);
    InflateFault fault = InflateFault::None;
    const DecodeResult ours = Inflate(s, false, &fault);
    // The fast loop for any processor decodes as the one picked for this processor did.
    MemoryUnzipStream plain(std::span<const BYTE>(data, size));
    plain.BeginMember(size, 32768);
    plain.failWritesAfter = static_cast<long>(OutputCap);
    if (Inflate(plain, false, nullptr, InflateLoop::Plain) != ours || plain.output != s.output)
        std::abort();
    if (ours == DecodeWriteFailed)
        return 0;
    const bool ok = ours == DecodeOk;
    if (ok && z.ok) {
        if (s.output != z.output)
            std::abort();
    } else if (ok && !z.ok) {
        if (!ZlibStricter(z.message))
            std::abort();
        // What zlib produced before it stopped is where our output starts.
        if (z.output.size() > s.output.size() ||
            !std::equal(z.output.begin(), z.output.end(), s.output.begin()))
            std::abort();
    } else if (!ok && z.ok) {
        // The program refuses an incomplete literal/length code and a block that uses lengths
        // without any distance code; zlib takes both as long as nothing needs the missing codes.
        if (fault != InflateFault::LiteralCode && fault != InflateFault::DistanceCode)
            std::abort();
    }
    // The deflate64 variant runs over the same bytes without a reference: it must not crash.
    MemoryUnzipStream s64(std::span<const BYTE>(data, size));
    s64.BeginMember(size, 65536);
    s64.keepOutput = false;
    (void)Inflate(s64, true);
    return 0;
}
