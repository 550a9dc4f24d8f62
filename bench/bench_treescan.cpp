// Scanning a drive's directory tree (ScanDriveTree, writing its tree file included) against
// `find FOLDER -type d` to /dev/null: a folder of 100,000 directories three levels deep, mapped as
// a drive of the benchmark's own drive table; both warm, best of three, in one run. Goal: ratio at
// most 1.3.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/benchkit.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "panels/treefile.h"
#include "platform/host/hostpath.h"

namespace {

// 47 x 46 x 46 = 99,452 leaves plus their parents: 100,000 directories in all (47 + 2,162 + 97,791
// would overshoot, so the last level is cut to reach exactly 100,000).
std::string MakeTree(const std::string& data)
{
    const std::string dir = data + "/tree";
    const std::string done = data + "/tree.done";
    if (std::filesystem::exists(done))
        return dir;
    std::fprintf(stderr, "making 100,000 directories in %s ...\n", dir.c_str());
    long made = 0;
    for (int a = 0; a < 47 && made < 100000; ++a) {
        const std::string pa = dir + "/level one " + std::to_string(a);
        std::filesystem::create_directories(pa);
        ++made;
        for (int b = 0; b < 46 && made < 100000; ++b) {
            const std::string pb = pa + "/level two " + std::to_string(b);
            std::filesystem::create_directory(pb);
            ++made;
            for (int c = 0; c < 46 && made < 100000; ++c) {
                std::filesystem::create_directory(pb + "/leaf " + std::to_string(c));
                ++made;
            }
        }
    }
    std::ofstream(done) << made << "\n";
    return dir;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::string data = benchkit::OwnFolder() + "/bench_treescan.data";
    std::filesystem::create_directories(data + "/config/korvane");
    const std::string tree = MakeTree(data);
    setenv("HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (data + "/config").c_str(), 1);
    std::ofstream(data + "/config/korvane/platform.ini")
        << "[Windows]\nVersion=NT 4.0\n\n[Drives]\nC=" << data << "\nT=" << tree << "\n";
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);

    long entries = 0;
    auto ours = [&] {
        tfilecollection* list = nullptr;
        ScanDriveTree(0, "T:\\", list, "%3i");
        entries = list->Count() - 1;
        delete list;
    };
    auto find = [&] { benchkit::Run({"sh", "-c", "find '" + tree + "' -type d > /dev/null"}); };
    ours();
    find();
    double bestOurs = 1e9, bestFind = 1e9;
    for (int round = 0; round < 3; ++round) {
        bestOurs = std::min(bestOurs, benchkit::Time(ours));
        bestFind = std::min(bestFind, benchkit::Time(find));
    }
    std::printf("tree scan of %ld directories: ours %.3f s, find %.3f s\n", entries, bestOurs, bestFind);
    std::printf("ratio R %.2f (goal <= 1.3)\n", bestOurs / bestFind);
    return 0;
}
