// CRC-32 in memory: the program's CRC-32 (the widest folding method the processor has, else the
// table) against zlib's crc32, at three sizes 10x apart; then each method forced, against zlib
// at the largest size. Rounds alternate ours and zlib over the same warm buffer; each line gives
// the median time of a round (passes over 256 MiB in all), the ratio ours/theirs per round as a
// median with its spread (below 1 means ours is faster), the throughput of ours, and the best
// throughput (fastest round) of each side: two codes that meet the same limit of the processor
// show the same best figure, whatever the load on the machine.
//
// The fastest CRC-32 code of other libraries is timed the same way where the build found them
// (linked into this benchmark only, never into the program): isa-l's crc32_gzip_refl and
// libdeflate's libdeflate_crc32.
#include "foundation/checksum.h"

#include <zlib.h>

#ifdef KV_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifdef KV_BENCH_ISAL
#include <isa-l/crc.h>
#endif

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

// An anchor: the CRC-32 of size bytes as zlib gives it.
struct Anchor {
    const char* name;
    DWORD (*crc)(const std::vector<unsigned char>& data, std::size_t size);
};

#ifdef KV_BENCH_ISAL
DWORD IsalCrc(const std::vector<unsigned char>& data, std::size_t size)
{
    return crc32_gzip_refl(0, data.data(), size);
}
#endif
#ifdef KV_BENCH_LIBDEFLATE
DWORD LibdeflateCrc(const std::vector<unsigned char>& data, std::size_t size)
{
    return libdeflate_crc32(0, data.data(), size);
}
#endif

std::vector<Anchor> Anchors()
{
    std::vector<Anchor> out = {{"zlib", ZlibCrc}};
#ifdef KV_BENCH_ISAL
    out.push_back({"isa-l", IsalCrc});
#endif
#ifdef KV_BENCH_LIBDEFLATE
    out.push_back({"libdeflate", LibdeflateCrc});
#endif
    return out;
}

// The widest method this processor has: the one Crc32Update takes for long buffers.
Crc32Method WidestMethod()
{
    if (Crc32HasMethod(Crc32Method::Fold64))
        return Crc32Method::Fold64;
    return Crc32HasMethod(Crc32Method::Fold16) ? Crc32Method::Fold16 : Crc32Method::Table;
}

// One line: ours (by method, or Crc32Update when forced is false) against an anchor over size
// bytes; which of the two goes first alternates by round.
bool Measure(const std::vector<unsigned char>& data, std::size_t size, bool forced, Crc32Method method,
             const Anchor& anchor)
{
    const std::size_t passes = std::max<std::size_t>(1, BytesPerRound / size);
    DWORD ours = 0, theirs = 0;
    bool ok = true;
    benchkit::Pair pair;
    for (int round = 0; round <= Rounds; ++round) {
        double o = 0, t = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0)
                o = benchkit::Time([&] {
                    for (std::size_t i = 0; i < passes; ++i) {
                        DWORD crc = 0xFFFFFFFFu;
                        if (forced)
                            ok = Crc32UpdateWith(method, data.data(), size, crc) && ok;
                        else
                            Crc32Update(data.data(), size, crc);
                        ours = crc ^ 0xFFFFFFFFu;
                    }
                });
            else
                t = benchkit::Time([&] {
                    for (std::size_t i = 0; i < passes; ++i)
                        theirs = anchor.crc(data, size);
                });
        }
        if (round > 0) // the first round only warms both
            pair.Add(o, t);
    }
    const double mib = static_cast<double>(size * passes) / (1 << 20);
    const double mibs = mib / benchkit::Quantile(pair.ours, 0.5);
    const bool same = ok && ours == theirs;
    std::printf("crc32 %s vs %s, %zu KiB x %zu: %s, %.0f MiB/s (best %.0f, %s best %.0f)%s\n",
                forced ? MethodName(method) : "ours", anchor.name, size >> 10, passes,
                pair.Figures(anchor.name).c_str(), mibs, mib / benchkit::Quantile(pair.ours, 0),
                anchor.name, mib / benchkit::Quantile(pair.theirs, 0), same ? "" : "  (RESULTS DIFFER)");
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
                MethodName(WidestMethod()));
    bool same = true;
    const std::vector<Anchor> anchors = Anchors();
    for (std::size_t size : sizes)
        for (const Anchor& anchor : anchors)
            same = Measure(data, size, false, Crc32Method::Table, anchor) && same;
    for (Crc32Method m : {Crc32Method::Table, Crc32Method::Fold16, Crc32Method::Fold64})
        if (Crc32HasMethod(m))
            same = Measure(data, largest, true, m, anchors.size() > 1 ? anchors[1] : anchors[0]) && same;
    return same ? 0 : 1;
}
