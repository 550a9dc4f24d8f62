// Copying one 1 GiB file with CopyOneFile against `cp` of the same file (goal: at most 1.2).
// CopyOneFile flushes the finished copy before it takes the target's name; cp does not.
#include <fcntl.h>

#include "bench/fileops_bench.h"
#include "panels/copyfile.h"

int main()
{
    const std::string home = fobench::MakeHome();
    {
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + (i >> 9));
        const int fd = ::open((home + "/big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int i = 0; i < 1024; ++i) {
            block[0] = static_cast<char>(i);
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                return 1;
        }
        ::fsync(fd);
        ::close(fd);
    }
    const std::string target = home + "/copy.bin";
    fobench::Compare(
        "copy 1 GiB", 5, [&] { std::filesystem::remove(target); ::sync(); },
        [&] {
            CancelAllQuestions noUser;
            EngineRun run(noUser);
            char t[260] = "C:\\copy.bin";
            (void)CopyOneFile(run, "C:\\big.bin", t, 1, false, false, nullptr);
        },
        [&] { fobench::RunTool({"cp", home + "/big.bin", target}); }, "cp");
    std::filesystem::remove_all(std::filesystem::path(home).parent_path());
    return 0;
}
