// Split of a 1 GiB file into 100 MiB parts against split -b 100M, and combining them again
// against cat; rounds alternate ours and the anchor, the order turned round every round, and the
// written data is flushed to the disk (sync) and the folder's files dropped from the cache before
// every timed run, so that no side pays for the other's writes (below 1 means ours is faster).
// The input and the parts live in a folder under TMPDIR that is removed at the end.
//   bench_splitcombine [MiB of the input] [MiB per part]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "benchkit.h"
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

} // namespace

int main(int argc, char** argv)
{
    const long mib = argc > 1 ? std::atol(argv[1]) : 1024;
    const long partMib = argc > 2 ? std::atol(argv[2]) : 100;
    const std::string folder = benchkit::ScratchFolder();
    if (folder.empty())
        return 1;
    setenv("HOME", folder.c_str(), 1); // drive C: is the benchmark's folder
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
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
    const auto splitOurs = [&] {
        TSplitFile s;
        s.InputName = "c:\\split_input.bin";
        s.OutputPath = "c:\\split_ours";
        s.BytesPerFile = partMib * 1048576L;
        CancelAllQuestions q;
        EngineRun run(q);
        splitResult = static_cast<int>(s.Execute(run));
    };
    const auto splitTheirs = [&] {
        (void)benchkit::Run({"split", "-b", std::to_string(partMib) + "M", "-a", "3", "--numeric-suffixes=1", input,
                             theirs + "/split_input."});
    };
    const auto combineOurs = [&] {
        TCombineFile c;
        c.InputName = "c:\\split_ours\\split_input.001";
        c.OutputPath = "c:\\split_ours\\out";
        CancelAllQuestions q;
        EngineRun run(q);
        combineResult = static_cast<int>(c.Execute(run));
    };
    // cat of the parts into one file, through a shell's redirection as a user would type it.
    const std::vector<std::string> catArgs = {"sh", "-c", "cat \"$0\"/split_input.[0-9][0-9][0-9] > \"$0\"/joined",
                                              theirs};
    const auto combineTheirs = [&] { (void)benchkit::Run(catArgs); };
    for (int round = 0; round < Rounds; ++round) {
        Fresh(ours);
        Fresh(theirs);
        double tOurs = 0, tTheirs = 0;
        benchkit::InTurn(round, [&] { tOurs = timed(splitOurs); }, [&] { tTheirs = timed(splitTheirs); });
        split.Add(tOurs, tTheirs);

        fs::remove(theirs + "/joined");
        fs::remove_all(ours + "/out");
        fs::create_directories(ours + "/out");
        double cOurs = 0, cTheirs = 0;
        benchkit::InTurn(round, [&] { cOurs = timed(combineOurs); }, [&] { cTheirs = timed(combineTheirs); });
        combine.Add(cOurs, cTheirs);
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("split %ld MiB into %ld MiB parts: %s (load %.2f)\n", mib, partMib, split.Figures("split").c_str(),
                load[0]);
    std::printf("combine %ld MiB: %s (load %.2f)\n", mib, combine.Figures("cat").c_str(), load[0]);
    std::printf("peak heap %lld KiB\n", benchkit::HeapPeakSince(heapBase) / 1024);
    std::error_code ec;
    const bool same = splitResult == 0 && combineResult == 0 &&
                      fs::file_size(ours + "/out/split_input.bin", ec) == static_cast<std::uintmax_t>(mib * 1048576L);
    if (!same)
        std::printf("split result %d, combine result %d\n", splitResult, combineResult);
    return same ? 0 : 1;
}
