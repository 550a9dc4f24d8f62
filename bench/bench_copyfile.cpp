// Copying one file of 10 MiB, 100 MiB and 1 GiB (or the sizes in MiB given as arguments) with
// CopyOneFile against `cp` of the same file on the same disk. The target is new each round, so
// neither side flushes it (CopyOneFile flushes only a copy that replaces a file). Both warm; rounds
// alternate, each after the last target is removed and the disk synced; the median ratio
// ours/theirs with p25-p75 and our peak heap. Goal: at most 1.2.
#include <fcntl.h>

#include "bench/fileops_bench.h"
#include "panels/copyfile.h"

namespace {

bool WriteFile(const std::string& path, long mib)
{
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + (i >> 9));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    for (long i = 0; ok && i < mib; ++i) {
        block[0] = static_cast<char>(i);
        ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string home = fobench::MakeHome();
    const std::string source = home + "/big.bin", target = home + "/copy.bin";
    for (const long mib : benchkit::Sizes(argc, argv, {10, 100, 1024})) {
        if (!WriteFile(source, mib))
            return 1;
        auto prepare = [&] {
            std::filesystem::remove(target);
            ::sync();
        };
        auto ours = [&] {
            CancelAllQuestions noUser;
            EngineRun run(noUser);
            char t[260] = "C:\\copy.bin";
            (void)CopyOneFile(run, "C:\\big.bin", t, 1, false, false, nullptr);
        };
        prepare();
        ours();
        std::error_code ec;
        if (std::filesystem::file_size(target, ec) != static_cast<std::uintmax_t>(mib) << 20) {
            std::printf("copy a file of %ld MiB: ours made no whole copy\n", mib);
            return 1;
        }
        fobench::Compare(("copy a file of " + std::to_string(mib) + " MiB").c_str(), 5, prepare,
                         ours,
                         [&] {
                             fobench::RunTool({"cp", source, target});
                         },
                         "cp");
    }
    fobench::RemoveFolder(std::filesystem::path(home).parent_path());
    return 0;
}
