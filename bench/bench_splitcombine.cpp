// Split of a 1 GiB file into 100 MiB parts against split -b 100M, and combining them again
// against cat; rounds alternate ours and the anchor, the order turned round every round, and the
// written data is flushed to the disk (sync) and the folder's files dropped from the cache before
// every timed run, so that no side pays for the other's writes (below 1 means ours is faster).
// The input and the parts live in a folder under TMPDIR that is removed at the end. The memory
// figure is the peak resident size of one split and one combine by ours, each in a process of
// its own, against split's and cat's.
//   bench_splitcombine [MiB of the input] [MiB per part]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "benchkit.h"
#include "bench/benchstart.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "platform/host/hostpath.h"
#include "foundation/enginequestions.h"
#include "tools/combinefile.h"
#include "tools/splitfile.h"

namespace fs = std::filesystem;

namespace {

constexpr int Rounds = 5;

void MakeInput(const std::string& path, long mib)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_size == mib * 1048576L)
        return;
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 gen(7);
    std::vector<std::uint64_t> block(1 << 17);
    for (long i = 0; i < mib; ++i) {
        for (auto& v : block)
            v = gen();
        out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    }
}

void Fresh(const std::string& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// Ours splits C:\split_input.bin into C:\split_ours; its result (0 for done).
int SplitByOurs(long partMib)
{
    TSplitFile s;
    s.InputName = "c:\\split_input.bin";
    s.OutputPath = "c:\\split_ours";
    s.BytesPerFile = partMib * 1048576L;
    CancelAllQuestions q;
    EngineRun run(q);
    return static_cast<int>(s.Execute(run));
}

// Ours combines the parts in C:\split_ours into C:\split_ours\out; its result (0 for done).
int CombineByOurs()
{
    TCombineFile c;
    c.InputName = "c:\\split_ours\\split_input.001";
    c.OutputPath = "c:\\split_ours\\out";
    CancelAllQuestions q;
    EngineRun run(q);
    return static_cast<int>(c.Execute(run));
}

// kOursAlone folder split MiB-per-part, or kOursAlone folder combine: one run of ours in a
// process of its own.
int OursAlone(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    benchkit::StartAsTheProgram(argv[2], std::string(argv[2]) + "/config");
    const std::string what = argv[3];
    if (what == "split" && argc > 4)
        return SplitByOurs(std::atol(argv[4])) == 0 ? 0 : 1;
    if (what == "combine")
        return CombineByOurs() == 0 ? 0 : 1;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (benchkit::RunsOursAlone(argc, argv))
        return OursAlone(argc, argv);
    const long mib = argc > 1 ? std::atol(argv[1]) : 1024;
    const long partMib = argc > 2 ? std::atol(argv[2]) : 100;
    const std::string folder = benchkit::ScratchFolder();
    if (folder.empty())
        return 1;
    benchkit::StartAsTheProgram(folder, folder + "/config");  // drive C: is the benchmark's folder
    const std::string input = folder + "/split_input.bin";
    MakeInput(input, mib);
    (void)benchkit::Run({"cat", input});
    const std::string ours = folder + "/split_ours";
    const std::string theirs = folder + "/split_theirs";

    benchkit::Pair split, combine;
    int splitResult = -99, combineResult = -99;
    benchkit::ResetHeapPeak();
    const long long heapBase = benchkit::Heap().now;
    // Each timed run starts with the data written so far on the disk and the folder's files out
    // of the cache, so that no side pays for the other's writes or reads what the other left.
    const auto timed = [&folder](const std::function<void()>& work) {
        benchkit::FlushAndDrop(folder);
        return benchkit::Time(work);
    };
    const auto splitOurs = [&] { splitResult = SplitByOurs(partMib); };
    const auto splitTheirs = [&] {
        (void)benchkit::Run({"split", "-b", std::to_string(partMib) + "M", "-a", "3", "--numeric-suffixes=1", input,
                             theirs + "/split_input."});
    };
    const auto combineOurs = [&] { combineResult = CombineByOurs(); };
    // cat of the parts into one file, through a shell's redirection as a user would type it.
    const std::vector<std::string> catArgs = {"sh", "-c", "cat \"$0\"/split_input.[0-9][0-9][0-9] > \"$0\"/joined",
                                              theirs};
    const auto combineTheirs = [&] { (void)benchkit::Run(catArgs); };
    // The anchors' peak resident memory, each the largest of its runs.
    long splitPeak = 0, catPeak = 0;
    const auto peakOf = [](long& peak, const std::function<void()>& run) {
        return [&peak, run] {
            benchkit::ChildPeakKiB() = 0;
            run();
            peak = std::max(peak, benchkit::ChildPeakKiB());
        };
    };
    const auto freshOut = [&ours] {
        fs::remove_all(ours + "/out");
        fs::create_directories(ours + "/out");
    };
    for (int round = 0; round < Rounds; ++round) {
        Fresh(ours);
        Fresh(theirs);
        double tOurs = 0, tTheirs = 0;
        benchkit::InTurn(round, [&] { tOurs = timed(splitOurs); },
                         [&] { tTheirs = timed(peakOf(splitPeak, splitTheirs)); });
        split.Add(tOurs, tTheirs);

        fs::remove(theirs + "/joined");
        freshOut();
        double cOurs = 0, cTheirs = 0;
        benchkit::InTurn(round, [&] { cOurs = timed(combineOurs); },
                         [&] { cTheirs = timed(peakOf(catPeak, combineTheirs)); });
        combine.Add(cOurs, cTheirs);
    }
    std::error_code ec;
    const bool same = splitResult == 0 && combineResult == 0 &&
                      fs::file_size(ours + "/out/split_input.bin", ec) == static_cast<std::uintmax_t>(mib * 1048576L);
    // Ours alone, each in a process of its own, on the same input and parts as a timed round.
    Fresh(ours);
    benchkit::FlushAndDrop(folder);
    const long splitOursPeak = benchkit::PeakOfOursAlone({folder, "split", std::to_string(partMib)});
    freshOut();
    benchkit::FlushAndDrop(folder);
    const long combineOursPeak = benchkit::PeakOfOursAlone({folder, "combine"});
    std::printf("split %ld MiB into %ld MiB parts: %s, load %.2f, peak resident ours %ld KiB (split %ld KiB)\n", mib,
                partMib, split.Figures("split").c_str(), benchkit::Load(), splitOursPeak, splitPeak);
    std::printf("combine %ld MiB: %s, load %.2f, peak resident ours %ld KiB (cat %ld KiB)\n", mib,
                combine.Figures("cat").c_str(), benchkit::Load(), combineOursPeak, catPeak);
    std::printf("peak heap %lld KiB, load %.2f\n", benchkit::HeapPeakSince(heapBase) / 1024, benchkit::Load());
    if (!same)
        std::printf("split result %d, combine result %d\n", splitResult, combineResult);
    return same ? 0 : 1;
}
