// Shared set-up of the file-operation benchmarks: a private home (drive C:) in a fresh folder,
// the layer bound in long-name mode, a runner for the anchor tool and the median of alternating
// rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/fileio.h"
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

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Alternating rounds: prepare, ours, prepare, anchor; prints both medians and the ratio.
inline void Compare(const char* what, int rounds, const std::function<void()>& prepare,
                    const std::function<void()>& ours, const std::function<void()>& anchor, const char* anchorName)
{
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        a.push_back(Seconds(ours));
        prepare();
        b.push_back(Seconds(anchor));
    }
    const double ma = Median(a), mb = Median(b);
    std::printf("%s: korvane %.3f s, %s %.3f s\n", what, ma, anchorName, mb);
    std::printf("ratio %.2f\n", ma / mb);
}

}  // namespace fobench
