// Deleting a tree of 10,000 files with DeleteDirectoryTree against `rm -r` (goal: at most 1.5).
#include "bench/fileops_bench.h"
#include "panels/deletefiles.h"

#include <fcntl.h>

int main()
{
    const std::string home = fobench::MakeHome();
    const std::string tree = home + "/tree";
    auto make = [&] {
        std::filesystem::remove_all(tree);
        for (int d = 0; d < 100; ++d) {
            const std::string dir = tree + "/dir " + std::to_string(d);
            std::filesystem::create_directories(dir);
            for (int f = 0; f < 100; ++f) {
                const int fd = ::open((dir + "/file " + std::to_string(f) + ".txt").c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::close(fd);
            }
        }
        ::sync();
    };
    fobench::Compare(
        "delete 10,000 files", 5, make,
        [&] {
            CancelAllQuestions noUser;
            EngineRun run(noUser);
            DWORD counter = 0;
            (void)DeleteDirectoryTree(run, "C:\\tree", false, counter, 0);
        },
        [&] { fobench::RunTool({"rm", "-r", tree}); }, "rm -r");
    std::filesystem::remove_all(std::filesystem::path(home).parent_path());
    return 0;
}
