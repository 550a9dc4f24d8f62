// CRC-32 over a 256 MiB buffer: the program's CRC-32 (carry-less folding where the processor has
// it, else the table loop) and the table loop alone, each against zlib's crc32, printed as ratios
// (above 1 means ours is faster).
#include "foundation/checksum.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

template <typename F>
double BestSeconds(F&& run)
{
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        best = std::min(best, dt.count());
    }
    return best;
}

} // namespace

int main()
{
    constexpr std::size_t Size = 256u << 20;
    std::vector<unsigned char> data(Size);
    std::mt19937_64 gen(1);
    for (std::size_t i = 0; i < Size; i += 8) {
        const auto v = gen();
        for (int k = 0; k < 8; ++k)
            data[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }

    DWORD ours = 0;
    DWORD byTable = 0;
    unsigned long theirs = 0;
    const double tOurs = BestSeconds([&] {
        DWORD crc = 0xFFFFFFFFu;
        Crc32Update(data.data(), data.size(), crc);
        ours = crc ^ 0xFFFFFFFFu;
    });
    const double tTable = BestSeconds([&] {
        DWORD crc = 0xFFFFFFFFu;
        Crc32UpdateByTable(data.data(), data.size(), crc);
        byTable = crc ^ 0xFFFFFFFFu;
    });
    const double tZlib = BestSeconds([&] {
        uLong crc = crc32(0, nullptr, 0);
        // zlib takes 32-bit lengths; feed it in 64 MiB pieces.
        for (std::size_t at = 0; at < Size; at += 64u << 20)
            crc = crc32(crc, data.data() + at, 64u << 20);
        theirs = crc;
    });
    const double mib = static_cast<double>(Size) / (1 << 20);
    const bool same = ours == theirs && byTable == theirs;
    std::printf("crc32 256 MiB: ours %.0f MiB/s (%s), zlib %.0f MiB/s, ratio %.2f; "
                "table alone %.0f MiB/s, ratio %.2f%s\n",
                mib / tOurs, Crc32UsesFolding() ? "folding" : "table", mib / tZlib, tZlib / tOurs,
                mib / tTable, tZlib / tTable, same ? "" : "  (RESULTS DIFFER)");
    return same ? 0 : 1;
}
