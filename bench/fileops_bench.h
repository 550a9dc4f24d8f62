// Shared set-up of the file-operation benchmarks: a private home (drive C:) in a fresh folder,
// the layer bound in long-name mode, a runner for the anchor tool and the ratio of alternating
// rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/benchkit.h"
#include "foundation/fileio.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostpath.h"

namespace fobench {

inline std::string MakeHome()
{
    char tmpl[] = "/tmp/kvbenchXXXXXX";
    const std::string root = mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/home");
    std::filesystem::create_directories(root + "/config");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
    return root + "/home";
}

inline double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void RunTool(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The tool's output is thrown away, as benchkit::Run does.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// Alternating rounds after one untimed round of each (so both start warm): prepare, ours,
// prepare, anchor. Each of our rounds starts as a user's first call does: no folder listing
// kept from the round before. Prints the medians, the ratio per round (median and p25-p75) and
// the peak heap of ours.
inline void Compare(const char* what, int rounds, const std::function<void()>& prepare,
                    const std::function<void()>& ours, const std::function<void()>& anchor, const char* anchorName)
{
    benchkit::Pair pair;
    long long peak = 0;
    for (int i = 0; i <= rounds; ++i) {
        prepare();
        kvhost::ForgetFolderListings();
        const long long base = benchkit::Heap().now;
        benchkit::ResetHeapPeak();
        const double a = Seconds(ours);
        peak = std::max(peak, benchkit::HeapPeakSince(base));
        prepare();
        const double b = Seconds(anchor);
        if (i > 0)
            pair.Add(a, b);
    }
    std::printf("%s: %s, peak %lld KiB\n", what, pair.Figures(anchorName).c_str(), peak / 1024);
}

}  // namespace fobench
