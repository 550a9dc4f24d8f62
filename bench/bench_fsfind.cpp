// Listing a folder of 100,000 files through FsFindFirst/FsFindNext, against `ls -U -l` of the
// same folder. Prints the time of each and their ratio (goal: at most 1.5).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "foundation/fileio.h"
#include "platform/host/hostpath.h"

namespace {

constexpr int kFiles = 100000;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs of one listing.
template <typename F>
double Best(F&& run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

}  // namespace

int main()
{
    char tmpl[] = "/tmp/kvbenchXXXXXX";
    const std::string root = mkdtemp(tmpl);
    const std::string dir = root + "/home/big";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(root + "/config");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = dir + "/file name " + std::to_string(i) + ".document";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    // Let the folder settle so its listing may be kept between runs, as in a panel.
    ::sleep(2);
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);

    long count = 0;
    const double ours = Best([&] {
        count = 0;
        SearchRecord rec {};
        FsFindFirst("C:\\big\\*.*", 0x37, rec);
        while (LastFileError == 0) {
            ++count;
            FsFindNext(rec);
        }
        FsFindClose(rec);
    });
    const std::string cmd = "ls -U -l '" + dir + "' > /dev/null";
    const double ls = Best([&] {
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "ls failed\n");
    });
    std::printf("FsFindFirst/FsFindNext: %ld entries in %.3f s; ls -U -l: %.3f s; ratio %.2f (goal <= 1.5)\n",
                count, ours, ls, ours / ls);
    std::filesystem::remove_all(root);
    return 0;
}
