// Unpacking a gzip member as a user would meet one: a mix of this machine's own files (C and C++
// headers, shared libraries, PNG icons, in that order of weight, the way a source or program
// archive holds them) at three sizes 10x apart, packed by `gzip -6`.
//
// Ours: the program's inflate with its CRC-32, as the unzip engine runs it, in memory (output
// discarded, CRC and size checked). Anchors, in the same alternating rounds:
// - `libdeflate-gzip -t` and `igzip -t` on the file (the fastest decoders there are; run as
//   programs, so their times include starting the program and reading the warm file). In each
//   round the tool also tests an empty member: a second ratio takes that start-up off its time,
//   where the work is at least three times the start-up.
// - zlib's inflate with zlib's crc32 in the same process.
// - the libraries of the two fastest decoders in the same process, where the build found them
//   (linked into this benchmark only): libdeflate's gzip decoder and isa-l's inflate in gzip mode,
//   each checking the CRC-32. Both write the whole output into one buffer made and touched before
//   the rounds (their fastest use); isa-l also decodes into 64 KiB pieces, as a streaming decoder.
// - ours fed in 2 KiB reads, as with a 2 KiB input buffer: the gain of the big buffer.
// The ratio is ours/theirs per round, median and p25-p75 (below 1 means ours is faster).
// KV_BENCH_ONLY=ours runs ours alone, five times per size, untimed (for perf); KV_BENCH_ONLY=memory
// leaves out the rows that run the program's engine or the tools as programs.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/gunzip.h"
#include "archive/inflate.h"
#include "bench/benchkit.h"
#include "tests/archive/memstream.h"

#ifdef KV_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifdef KV_BENCH_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int Rounds = 7;
// The archive reads of a small input buffer: the fast loop leaves and refills after each.
constexpr int SmallRefill = 2048;

Bytes ReadFile(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    Bytes out(ec ? 0 : static_cast<std::size_t>(size));
    f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(f.gcount(), 0)));
    return out;
}

unsigned Word(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t Long(const Bytes& b, std::size_t at) { return Word(b, at) | (std::uint32_t(Word(b, at + 2)) << 16); }

// The deflate data of a gzip member (RFC 1952: fixed header, optional fields by the flags).
std::span<const BYTE> DeflateOf(const Bytes& gz)
{
    const unsigned flags = gz[3];
    std::size_t at = 10;
    if (flags & 4)
        at += 2 + Word(gz, at);
    for (unsigned bit : {8u, 16u})
        if (flags & bit)
            while (gz[at++] != 0) {
            }
    if (flags & 2)
        at += 2;
    return std::span<const BYTE>(gz.data() + at, gz.size() - at - 8);
}

bool OursInflate(std::span<const BYTE> packed, std::uint32_t crc, std::size_t size, int refill = UnzipInputSize)
{
    MemoryUnzipStream s(packed, refill);
    s.keepOutput = false;
    s.BeginMember(packed.size(), 32768);
    return Inflate(s, false) == DecodeOk && ~s.crc == crc && s.bytesWritten == size;
}

// The gzip engine's test of the file, as the program runs it on an archive (reads through the file
// layer in input-buffer blocks, progress and message pumping included).
bool EngineTest(const fs::path& gz, std::uint32_t crc)
{
    DWORD got = 0;
    const std::string path = "C:\\inflate-data\\" + gz.filename().string();
    return TestGzipFile(path.c_str(), 0, 0, 0, got) == UnpackOk && got == crc;
}

bool ZlibInflate(std::span<const BYTE> packed, std::uint32_t expectedCrc, Bytes& chunk)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    uLong crc = crc32(0, nullptr, 0);
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        crc = crc32(crc, chunk.data(), static_cast<uInt>(chunk.size() - z.avail_out));
    } while (rc == Z_OK);
    inflateEnd(&z);
    return rc == Z_STREAM_END && crc == expectedCrc;
}

// A decoder of another library on the whole gzip file, in memory; false when it refused the data or
// its CRC-32 or size disagrees.
struct LibraryAnchor {
    const char* name;
    bool (*decode)(const Bytes& gz, Bytes& out, std::size_t size);
};

#ifdef KV_BENCH_LIBDEFLATE
bool LibdeflateGzip(const Bytes& gz, Bytes& out, std::size_t size)
{
    static libdeflate_decompressor* const d = libdeflate_alloc_decompressor();
    std::size_t got = 0;
    return libdeflate_gzip_decompress(d, gz.data(), gz.size(), out.data(), out.size(), &got) ==
               LIBDEFLATE_SUCCESS &&
           got == size;
}
#endif

#ifdef KV_BENCH_ISAL
// isa-l in gzip mode checks the trailer's CRC-32 and size itself. piece 0 writes the whole output
// at once; otherwise it is decoded into piece-sized parts of out, over and over.
bool IsalGzip(const Bytes& gz, Bytes& out, std::size_t size, std::size_t piece)
{
    static inflate_state state;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_GZIP;
    state.next_in = const_cast<std::uint8_t*>(gz.data());
    state.avail_in = static_cast<std::uint32_t>(gz.size());
    std::uint64_t total = 0;
    while (state.block_state != ISAL_BLOCK_FINISH) {
        state.next_out = out.data();
        state.avail_out = static_cast<std::uint32_t>(piece == 0 ? out.size() : piece);
        const std::uint32_t room = state.avail_out;
        if (isal_inflate(&state) != ISAL_DECOMP_OK)
            return false;
        total += room - state.avail_out;
        if (room == state.avail_out && state.block_state != ISAL_BLOCK_FINISH)
            return false;
    }
    return total == size;
}
bool IsalWhole(const Bytes& gz, Bytes& out, std::size_t size) { return IsalGzip(gz, out, size, 0); }
bool IsalPieces(const Bytes& gz, Bytes& out, std::size_t size) { return IsalGzip(gz, out, size, 1u << 16); }
#endif

std::vector<LibraryAnchor> LibraryAnchors()
{
    std::vector<LibraryAnchor> out;
#ifdef KV_BENCH_LIBDEFLATE
    out.push_back({"libdeflate (library, whole buffer)", LibdeflateGzip});
#endif
#ifdef KV_BENCH_ISAL
    out.push_back({"isa-l (library, whole buffer)", IsalWhole});
    out.push_back({"isa-l (library, 64 KiB pieces)", IsalPieces});
#endif
    return out;
}

struct Tool {
    const char* name;
    std::string program;
};

void MeasureSize(const fs::path& dir, const Bytes& mix, std::size_t size, const std::vector<Tool>& tools,
                 const fs::path& empty)
{
    const fs::path raw = dir / ("mix" + std::to_string(size >> 20) + "m");
    const fs::path gz = raw.string() + ".gz";
    if (!fs::exists(gz)) {
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(mix.data()), static_cast<std::streamsize>(size));
        benchkit::Run({"gzip", "-6", "-n", "-f", raw.string()});
    }
    const Bytes file = ReadFile(gz);
    const std::span<const BYTE> packed = DeflateOf(file);
    const std::uint32_t crc = Long(file, file.size() - 8);
    Bytes chunk(1u << 16);
    bool ok = true;
    const char* only = std::getenv("KV_BENCH_ONLY");
    const bool memoryOnly = only && std::string(only) == "memory";
    if (only && std::string(only) == "ours") {
        // Ours alone, five times, for `perf record`; the fastest time is printed.
        std::vector<double> t;
        for (int i = 0; i < 5; ++i)
            t.push_back(benchkit::Time([&] { ok = OursInflate(packed, crc, size); }));
        std::printf("ours alone, %zu MiB: fastest of 5 %.4f s%s\n", size >> 20, benchkit::Quantile(t, 0),
                    ok ? "" : " (WRONG OUTPUT)");
        return;
    }

    benchkit::Pair vsZlib, vsSmallRefill, engineVsTool;
    const std::vector<LibraryAnchor> libraries = LibraryAnchors();
    std::vector<benchkit::Pair> vsLibrary(libraries.size());
    // The libraries' output buffer, touched once so that no round pays for its pages.
    Bytes whole(libraries.empty() ? 0 : size + 1);
    std::fill(whole.begin(), whole.end(), BYTE(1));
    std::vector<benchkit::Pair> vsTool(tools.size()), vsToolWork(tools.size());
    std::vector<std::vector<double>> startups(tools.size());
    for (int round = 0; round <= Rounds; ++round) {
        std::vector<double> ours;
        auto timeOurs = [&] {
            ours.push_back(benchkit::Time([&] { ok = OursInflate(packed, crc, size) && ok; }));
        };
        timeOurs();
        const double z = benchkit::Time([&] { ok = ZlibInflate(packed, crc, chunk) && ok; });
        // The two refill sizes back to back, in turns first, so neither gains by its place.
        double small = 0, big = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0)
                small = benchkit::Time([&] { ok = OursInflate(packed, crc, size, SmallRefill) && ok; });
            else
                big = benchkit::Time([&] { ok = OursInflate(packed, crc, size) && ok; });
        }
        // Each library against ours, back to back, which goes first in turns.
        std::vector<double> oursByLibrary(libraries.size()), library(libraries.size());
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + round) % 2 == 0)
                    oursByLibrary[i] = benchkit::Time([&] { ok = OursInflate(packed, crc, size) && ok; });
                else
                    library[i] = benchkit::Time([&] { ok = libraries[i].decode(file, whole, size) && ok; });
            }
        }
        if (memoryOnly) {
            if (round > 0) {
                vsZlib.Add(ours[0], z);
                vsSmallRefill.Add(big, small);
                for (std::size_t i = 0; i < libraries.size(); ++i)
                    vsLibrary[i].Add(oursByLibrary[i], library[i]);
            }
            continue;
        }
        const double engine = benchkit::Time([&] { ok = EngineTest(gz, crc) && ok; });
        std::vector<double> theirs, startup;
        for (const Tool& tool : tools) {
            timeOurs();
            theirs.push_back(benchkit::Time([&] { ok = benchkit::Run({tool.program, "-t", gz.string()}) && ok; }));
            startup.push_back(benchkit::Time([&] { benchkit::Run({tool.program, "-t", empty.string()}); }));
        }
        if (round == 0)
            continue; // warms both sides
        vsZlib.Add(ours[0], z);
        vsSmallRefill.Add(big, small);
        for (std::size_t i = 0; i < libraries.size(); ++i)
            vsLibrary[i].Add(oursByLibrary[i], library[i]);
        engineVsTool.Add(engine, theirs.empty() ? 1 : theirs.back());
        for (std::size_t i = 0; i < tools.size(); ++i) {
            vsTool[i].Add(ours[i + 1], theirs[i]);
            vsToolWork[i].Add(ours[i + 1], std::max(theirs[i] - startup[i], 1e-6));
            startups[i].push_back(startup[i]);
        }
    }
    const double mib = static_cast<double>(size) / (1 << 20);
    std::printf("inflate+CRC %.0f MiB (packed %.1f MiB), ours in memory %.0f MiB/s%s\n", mib,
                static_cast<double>(packed.size()) / (1 << 20), mib / benchkit::Quantile(vsZlib.ours, 0.5),
                ok ? "" : "  (WRONG OUTPUT OR A TOOL FAILED)");
    std::printf("  vs zlib in memory: %s\n", vsZlib.Figures("zlib").c_str());
    for (std::size_t i = 0; i < libraries.size(); ++i)
        std::printf("  vs %s: %s\n", libraries[i].name, vsLibrary[i].Figures("theirs").c_str());
    std::printf("  vs ours fed in 2 KiB reads: %s\n", vsSmallRefill.Figures("2 KiB reads").c_str());
    if (!tools.empty() && !memoryOnly)
        std::printf("  the gzip engine testing the file vs %s -t (program): %s\n", tools.back().name,
                    engineVsTool.Figures(tools.back().name).c_str());
    for (std::size_t i = 0; i < (memoryOnly ? 0 : tools.size()); ++i) {
        std::printf("  vs %s -t (program): %s\n", tools[i].name, vsTool[i].Figures(tools[i].name).c_str());
        const double start = benchkit::Quantile(startups[i], 0.5);
        if (benchkit::Quantile(vsTool[i].theirs, 0.5) >= 3 * start)
            std::printf("  vs %s -t less its start-up (%.4f s): %s\n", tools[i].name, start,
                        vsToolWork[i].Figures(tools[i].name).c_str());
        else
            std::printf("  %s: its start-up (%.4f s) is a third or more of its time here\n", tools[i].name, start);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> sizes = {1u << 20, 10u << 20, 100u << 20};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(static_cast<std::size_t>(std::atol(argv[i])) << 20);
    }
    const fs::path dir = fs::path(benchkit::ScratchFolder()) / "inflate-data";
    // Drive C: is the benchmark's folder, so the engine finds the files as C:\inflate-data\...
    setenv("HOME", benchkit::ScratchFolder().c_str(), 1);
    fs::create_directories(dir);
    const Bytes mix = benchkit::MixedData(*std::max_element(sizes.begin(), sizes.end()));

    const fs::path empty = dir / "empty";
    std::ofstream(empty).close();
    benchkit::Run({"gzip", "-n", "-f", empty.string()});
    std::vector<Tool> tools;
    for (Tool t : {Tool{"libdeflate-gzip", "libdeflate-gzip"}, Tool{"igzip", "igzip"}}) {
        if (!benchkit::Run({t.program, "-t", empty.string() + ".gz"})) {
            std::printf("%s is not installed: left out\n", t.name);
            continue;
        }
        tools.push_back(t);
    }
    for (std::size_t size : sizes)
        MeasureSize(dir, mix, size, tools, empty.string() + ".gz");
    if (std::getenv("KV_BENCH_ONLY"))
        return 0;
    const long long base = benchkit::Heap().now;
    benchkit::ResetHeapPeak();
    const Bytes one = ReadFile(dir / "mix1m.gz");
    if (one.size() < 18)
        return 0;   // the 1 MiB size was not asked for
    const long long fileBytes = benchkit::Heap().now - base;
    OursInflate(DeflateOf(one), Long(one, one.size() - 8), 1u << 20);
    std::printf("peak heap of ours (the window and the tables, beside the input): %lld KiB\n",
                (benchkit::HeapPeakSince(base) - fileBytes) >> 10);
    return 0;
}
