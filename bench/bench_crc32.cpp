// CRC-32 in memory: the program's CRC-32 (the widest folding method the processor has, else the
// table) against zlib's crc32, at three sizes 10x apart; then each method forced, against zlib
// at the largest size. Rounds alternate ours and zlib over the same warm buffer; each line gives
// the median time of a round (passes over 256 MiB in all), the ratio ours/theirs per round as a
// median with its spread (below 1 means ours is faster), and the throughput of ours.
//
// The best CRC code of other libraries is not linked into the program, so zlib is the in-memory
// anchor here; their programs are timed against our inflate in bench_inflate.
#include "foundation/checksum.h"

#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchkit.h"

namespace {

constexpr int Rounds = 15;
// Each round passes over this many bytes, whatever the buffer's size, so that small buffers are
// timed over enough work.
constexpr std::size_t BytesPerRound = 256u << 20;

const char* MethodName(Crc32Method m)
{
    switch (m) {
    case Crc32Method::Table:
        return "table";
    case Crc32Method::Fold16:
        return "fold16 (PCLMULQDQ)";
    case Crc32Method::Fold64:
        return "fold64 (VPCLMULQDQ)";
    }
    return "?";
}

DWORD ZlibCrc(const std::vector<unsigned char>& data, std::size_t size)
{
    uLong crc = crc32(0, nullptr, 0);
    // zlib takes 32-bit lengths; feed it in 64 MiB pieces.
    for (std::size_t at = 0; at < size; at += 64u << 20) {
        const std::size_t n = std::min<std::size_t>(64u << 20, size - at);
        crc = crc32(crc, data.data() + at, static_cast<uInt>(n));
    }
    return static_cast<DWORD>(crc);
}

// One line: ours (by method, or Crc32Update when forced is false) against zlib over size bytes.
bool Measure(const std::vector<unsigned char>& data, std::size_t size, bool forced, Crc32Method method)
{
    const std::size_t passes = std::max<std::size_t>(1, BytesPerRound / size);
    DWORD ours = 0, theirs = 0;
    bool ok = true;
    benchkit::Pair pair;
    for (int round = 0; round <= Rounds; ++round) {
        const double o = benchkit::Time([&] {
            for (std::size_t i = 0; i < passes; ++i) {
                DWORD crc = 0xFFFFFFFFu;
                if (forced)
                    ok = Crc32UpdateWith(method, data.data(), size, crc) && ok;
                else
                    Crc32Update(data.data(), size, crc);
                ours = crc ^ 0xFFFFFFFFu;
            }
        });
        const double t = benchkit::Time([&] {
            for (std::size_t i = 0; i < passes; ++i)
                theirs = ZlibCrc(data, size);
        });
        if (round > 0) // the first round only warms both
            pair.Add(o, t);
    }
    const double mibs = static_cast<double>(size * passes) / (1 << 20) / benchkit::Quantile(pair.ours, 0.5);
    const bool same = ok && ours == theirs;
    std::printf("crc32 %s, %zu KiB x %zu: %s, %.0f MiB/s%s\n", forced ? MethodName(method) : "ours",
                size >> 10, passes, pair.Figures("zlib").c_str(), mibs, same ? "" : "  (RESULTS DIFFER)");
    return same;
}

} // namespace

int main()
{
    const std::size_t sizes[] = {256u << 10, 2560u << 10, 25600u << 10};
    const std::size_t largest = sizes[2];
    std::vector<unsigned char> data(largest);
    std::mt19937_64 gen(1);
    for (std::size_t i = 0; i < largest; i += 8) {
        const auto v = gen();
        for (int k = 0; k < 8; ++k)
            data[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    std::printf("ours uses %s; peak memory of ours 0 (it allocates nothing)\n",
                MethodName(Crc32FastestMethod()));
    bool same = true;
    for (std::size_t size : sizes)
        same = Measure(data, size, false, Crc32Method::Table) && same;
    for (Crc32Method m : {Crc32Method::Table, Crc32Method::Fold16, Crc32Method::Fold64})
        if (Crc32HasMethod(m))
            same = Measure(data, largest, true, m) && same;
    return same ? 0 : 1;
}
