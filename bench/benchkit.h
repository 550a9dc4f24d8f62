// What the benchmarks share: running an outside tool as a user would, timing rounds of ours and
// of the anchor in turn, and the figures they print (median ratio with its spread, peak memory).
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace benchkit {

inline double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename F>
double Time(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return Seconds(start);
}

// Runs a program with its output thrown away and LC_ALL=C, without a shell; false when it could
// not run or failed.
inline bool Run(const std::vector<std::string>& args)
{
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The value at fraction q of sorted values.
inline double Quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const size_t lo = static_cast<size_t>(at);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// Times of ours and of one anchor, taken in alternating rounds; the ratio per round.
struct Pair {
    std::vector<double> ours, theirs;
    void Add(double o, double t)
    {
        ours.push_back(o);
        theirs.push_back(t);
    }
    std::vector<double> Ratios() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < ours.size(); ++i)
            r.push_back(ours[i] / theirs[i]);
        return r;
    }
    // "ours 1.234 s, <anchor> 2.345 s, ratio R 0.53 (p25-p75 0.51-0.55)"
    std::string Figures(const char* anchor) const
    {
        const std::vector<double> r = Ratios();
        char line[256];
        std::snprintf(line, sizeof line, "ours %.3f s, %s %.3f s, ratio R %.2f (p25-p75 %.2f-%.2f)",
                      Quantile(ours, 0.5), anchor, Quantile(theirs, 0.5), Quantile(r, 0.5), Quantile(r, 0.25),
                      Quantile(r, 0.75));
        return line;
    }
};

// The bytes the program holds on the heap through new, now and at the peak since the last reset
// (a benchmark includes this header once, and its operator new below counts them).
struct HeapCount {
    long long now = 0;
    long long peak = 0;
};
inline HeapCount& Heap()
{
    static HeapCount count;
    return count;
}
inline void ResetHeapPeak() { Heap().peak = Heap().now; }
inline long long HeapPeakSince(long long base) { return Heap().peak - base; }

// The folder the benchmark's program lives in: where its inputs are made once and kept.
inline std::string OwnFolder()
{
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    std::string self(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

// The sizes to measure: 10,000, 100,000 and 1,000,000, or those given as arguments.
inline std::vector<long> Sizes(int argc, char** argv)
{
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    return sizes;
}

}  // namespace benchkit

// Every allocation through new counted by its usable size (the one benchmark program is one
// source file, so this replaces the global operator new once).
void* operator new(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    benchkit::HeapCount& h = benchkit::Heap();
    h.now += static_cast<long long>(malloc_usable_size(p));
    h.peak = std::max(h.peak, h.now);
    return p;
}
void operator delete(void* p) noexcept
{
    if (p != nullptr)
        benchkit::Heap().now -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
