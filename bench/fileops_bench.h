// Shared set-up of the file-operation benchmarks: a private home (drive C:) in a fresh folder,
// the layer bound in long-name mode, a runner for the anchor tool and the ratio of alternating
// rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/benchkit.h"
#include "bench/benchstart.h"
#include "foundation/fileio.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostpath.h"

namespace fobench {

// The program's state as at its start with the home (drive C:) in root/home, the drives of
// extraDrives ("E=/dev/shm/x\n") beside it; root/home.
inline std::string UseHome(const std::string& root)
{
    benchkit::StartAsTheProgram(root + "/home", root + "/config");
    return root + "/home";
}

// extraDrives: more lines of the [Drives] section ("E=/dev/shm/x\n"), C: staying the home folder.
inline std::string MakeHome(const std::string& extraDrives = "")
{
    const std::string root = benchkit::MakeTempFolder("kvbench");
    std::filesystem::create_directories(root + "/home");
    std::filesystem::create_directories(root + "/config");
    if (!extraDrives.empty()) {
        std::filesystem::create_directories(root + "/config/korvane");
        std::ofstream(root + "/config/korvane/platform.ini")
            << "[Drives]\nC=" << root << "/home\n" << extraDrives;
    }
    return UseHome(root);
}

// A fresh folder in tmpfs (/dev/shm), for the figures taken within tmpfs; empty when none could
// be made.
inline std::string MakeShmFolder()
{
    char shmTemplate[] = "/dev/shm/kvbenchXXXXXX";
    const char* shm = mkdtemp(shmTemplate);
    if (shm == nullptr) {
        std::perror("/dev/shm");
        return {};
    }
    return shm;
}

// The folder MakeHome made, which a run of ours alone is given (UseHome).
inline std::string RootOf(const std::string& home) { return std::filesystem::path(home).parent_path().string(); }

inline double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the anchor tool through benchkit::Run: a process started by the small launcher, whose
// peak resident memory is its own.
inline void RunTool(const std::vector<std::string>& argv)
{
    if (!benchkit::Run(argv))
        std::fprintf(stderr, "%s failed\n", argv.front().c_str());
}

// KV_BENCH_ONLY=prepare, ours or theirs: one side alone (see benchkit::Compare), and the
// benchmark keeps its folders (their path is printed): ours less prepare is ours alone; the anchor
// is run by hand on the folder prepare left.
inline const char* OnlySide()
{
    return benchkit::OnlySide();
}

// Removes the benchmark's folder unless a side runs alone.
inline void RemoveFolder(const std::string& dir)
{
    if (OnlySide() == nullptr)
        std::filesystem::remove_all(dir);
    else
        std::printf("kept %s\n", dir.c_str());
}

// Files of a tree made for the file-operation benchmarks: `files` files in folders of 100, each of
// 100 to 3,100 bytes (or empty), below the host folder top.
inline void MakeTree(const std::string& top, long files, bool withData)
{
    std::string data;
    for (long i = 0; i < files; ++i) {
        const std::string dir = top + "/dir " + std::to_string(i / 100);
        if (i % 100 == 0)
            std::filesystem::create_directories(dir);
        const long f = i % 100;
        const int fd = ::open((dir + "/file " + std::to_string(f) + ".txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                              0644);
        if (withData) {
            data.assign(static_cast<size_t>(100 + (f * 37) % 3000), static_cast<char>('a' + f % 26));
            if (::write(fd, data.data(), data.size()) < 0)
                std::perror("write");
        }
        ::close(fd);
    }
}

// The shared rounds (benchkit::Compare) with one anchor; each of our rounds starts as a user's
// first call does: no folder listing kept from the round before. oursAlone: the arguments after
// kOursAlone that run ours once in a process of its own (its peak resident memory is printed).
inline void Compare(const std::string& what, int rounds, const std::function<void()>& prepare,
                    const std::function<void()>& ours, const std::function<void()>& anchor, const char* anchorName,
                    const std::vector<std::string>& oursAlone = {})
{
    benchkit::Compare({.what = what,
                       .rounds = rounds,
                       .prepare = prepare,
                       .forget = [] { kvhost::ForgetFolderListings(); },
                       .ours = ours,
                       .anchors = {{anchorName, anchor}},
                       .oursAlone = oursAlone});
}

}  // namespace fobench
