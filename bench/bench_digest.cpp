// The digests the checksum lists hold, of files of 10 MiB, 100 MiB and 1 GiB (warm), as the
// checksum tools take them (DigestOfFile): MD5 against md5sum, rhash --md5 and openssl dgst -md5,
// and the SFV list's CRC-32 against rhash --crc32. No command of the program hashes a file with
// SHA-1, so no SHA-1 figure is taken. Ours is the tools' own step, against each anchor's process.
// Rounds alternate ours and each anchor; the ratio is taken against the fastest anchor of
// the round (below 1 means ours is faster). The memory figure is the peak resident size of one
// digest by ours against each anchor's.
//   bench_digest [MiB ...]
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "benchkit.h"
#include "bench/benchstart.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "platform/host/hostpath.h"
#include "tools/checksumfiles.h"

namespace {

constexpr int Rounds = 5;

// The input of one size, made in the benchmark's folder under TMPDIR, removed at its end.
std::string MakeInput(const std::string& folder, long mib)
{
    const std::string name = "digest_" + std::to_string(mib) + "M.bin";
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_size != mib * 1048576L) {
        std::ofstream out(path, std::ios::binary);
        std::mt19937_64 gen(static_cast<unsigned>(mib));
        std::vector<std::uint64_t> block(1 << 17);
        for (long i = 0; i < mib; ++i) {
            for (auto& v : block)
                v = gen();
            out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
        }
    }
    return name;
}

// One digest by ours, as the checksum tools take it; false when the file could not be read.
bool DigestByOurs(const std::string& winPath, bool md5)
{
    std::string hex;
    return DigestOfFile(winPath, md5, hex) == DigestResult::Ok;
}

// kOursAlone folder md5|crc32 name: one digest of C:\name by ours, in a process of its own.
int OursAlone(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    benchkit::StartAsTheProgram(argv[2], std::string(argv[2]) + "/config");
    return DigestByOurs(std::string("c:\\") + argv[4], std::string(argv[3]) == "md5") ? 0 : 1;
}

void Measure(const char* what, long mib, const std::string& folder, const std::string& name, bool md5,
             const std::vector<std::vector<std::string>>& anchors)
{
    const std::string hostPath = folder + "/" + name;
    const std::string winPath = "c:\\" + name;
    std::vector<double> ours, best;
    std::vector<std::vector<double>> theirs(anchors.size());
    std::vector<long> theirPeak(anchors.size(), 0);
    for (int round = 0; round < Rounds; ++round) {
        const auto runOurs = [&] {
            ours.push_back(benchkit::Time([&] { (void)DigestByOurs(winPath, md5); }));
        };
        const auto runTheirs = [&] {
            double fastest = 1e30;
            for (std::size_t a = 0; a < anchors.size(); ++a) {
                std::vector<std::string> args = anchors[a];
                args.push_back(hostPath);
                benchkit::ChildPeakKiB() = 0;
                const double t = benchkit::Time([&] { (void)benchkit::Run(args); });
                theirPeak[a] = std::max(theirPeak[a], benchkit::ChildPeakKiB());
                theirs[a].push_back(t);
                fastest = std::min(fastest, t);
            }
            best.push_back(fastest);
        };
        benchkit::InTurn(round, runOurs, runTheirs);
    }
    const long oursPeak = benchkit::PeakOfOursAlone({folder, md5 ? "md5" : "crc32", name});
    for (std::size_t a = 0; a < anchors.size(); ++a) {
        benchkit::Pair pair;
        for (int r = 0; r < Rounds; ++r)
            pair.Add(ours[static_cast<std::size_t>(r)], theirs[a][static_cast<std::size_t>(r)]);
        std::printf("%s %ld MiB vs %s: %s, load %.2f, peak resident ours %ld KiB (%s %ld KiB)\n", what, mib,
                    anchors[a][0].c_str(), pair.Figures(anchors[a][0].c_str()).c_str(), benchkit::Load(), oursPeak,
                    anchors[a][0].c_str(), theirPeak[a]);
    }
    benchkit::Pair fastest;
    for (int r = 0; r < Rounds; ++r)
        fastest.Add(ours[static_cast<std::size_t>(r)], best[static_cast<std::size_t>(r)]);
    std::printf("%s %ld MiB vs fastest: %s, load %.2f, peak resident ours %ld KiB\n", what, mib,
                fastest.Figures("fastest").c_str(), benchkit::Load(), oursPeak);
}

} // namespace

int main(int argc, char** argv)
{
    if (benchkit::RunsOursAlone(argc, argv))
        return OursAlone(argc, argv);
    const std::string folder = benchkit::ScratchFolder();
    if (folder.empty())
        return 1;
    benchkit::StartAsTheProgram(folder, folder + "/config");  // drive C: is the benchmark's folder
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {10, 100, 1024};
    for (const long mib : sizes) {
        const std::string name = MakeInput(folder, mib);
        // Warm: read once by both sides before timing.
        (void)benchkit::Run({"cat", folder + "/" + name});
        Measure("MD5", mib, folder, name, true, {{"md5sum"}, {"rhash", "--md5"}, {"openssl", "dgst", "-md5"}});
        Measure("CRC-32 (SFV)", mib, folder, name, false, {{"rhash", "--crc32"}});
    }
    return 0;
}
