// Counting a tree of 100,000 files with CountDirectoryTree against `du -s` (goal: at most 1.3).
#include "bench/fileops_bench.h"
#include "panels/dirsize.h"

#include <fcntl.h>

int main()
{
    const std::string home = fobench::MakeHome();
    for (int d = 0; d < 200; ++d) {
        const std::string dir = home + "/tree/dir " + std::to_string(d);
        std::filesystem::create_directories(dir);
        for (int f = 0; f < 500; ++f) {
            const int fd = ::open((dir + "/file " + std::to_string(f) + ".txt").c_str(),
                                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::close(fd);
        }
    }
    ::sync();
    std::int64_t bytes = 0;
    fobench::Compare(
        "count 100,000 files", 5, [] {},
        [&] {
            std::int64_t s = 0, t = 0;
            DWORD files = 0, dirs = 0;
            bytes = 0;
            CountDirectoryTree("C:\\tree", "", bytes, files, dirs, s, t, 4096, 0, false);
        },
        [&] { fobench::RunTool({"du", "-s", home + "/tree"}); }, "du -s");
    std::filesystem::remove_all(std::filesystem::path(home).parent_path());
    return 0;
}
