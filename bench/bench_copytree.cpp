// Copying a tree of 10,000 small files with CopyDirectoryTree against `cp -r` (goal: at most 1.5).
#include "bench/fileops_bench.h"
#include "panels/copytree.h"

#include <fcntl.h>

int main()
{
    const std::string home = fobench::MakeHome();
    for (int d = 0; d < 100; ++d) {
        const std::string dir = home + "/src/tree/dir " + std::to_string(d);
        std::filesystem::create_directories(dir);
        for (int f = 0; f < 100; ++f) {
            const std::string name = dir + "/file " + std::to_string(f) + ".txt";
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const std::string data(100 + (f * 37) % 3000, 'a' + f % 26);
            if (::write(fd, data.data(), data.size()) < 0)
                return 1;
            ::close(fd);
        }
    }
    std::filesystem::create_directories(home + "/dst");
    const std::string target = home + "/dst/tree";
    fobench::Compare(
        "copy 10,000 files", 5, [&] { std::filesystem::remove_all(target); ::sync(); },
        [&] {
            CancelAllQuestions noUser;
            EngineRun run(noUser);
            std::int64_t total = 0;
            (void)CopyDirectoryTree(run, "C:\\src", "C:\\dst", "tree", "tree", "", 1, true, total, false, nullptr);
        },
        [&] { fobench::RunTool({"cp", "-r", home + "/src/tree", target}); }, "cp -r");
    std::filesystem::remove_all(std::filesystem::path(home).parent_path());
    return 0;
}
