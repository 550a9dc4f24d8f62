// What the benchmarks share: running an outside tool as a user would, timing rounds of ours and
// of the anchor in turn, and the figures they print (median ratio with its spread, peak memory).
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <utility>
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

// How an outside program ended: its wait status (-1 when it could not start) and its peak
// resident memory in KiB.
struct Ran {
    int status = -1;
    long peakKiB = 0;
};

// Starts a program with its output thrown away, LC_ALL=C (and `moreEnv`) and no shell, in `folder`
// when one is given, with each (from, to) of `handed` duplicated to descriptor `to`; its process
// id, -1 when it could not start.
inline pid_t SpawnQuiet(const std::vector<std::string>& args, const std::string& folder,
                        const std::vector<std::string>& moreEnv = {},
                        const std::vector<std::pair<int, int>>& handed = {})
{
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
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
    for (const auto& [from, to] : handed)
        posix_spawn_file_actions_adddup2(&actions, from, to);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// SpawnQuiet, waited for.
inline Ran SpawnAndWait(const std::vector<std::string>& args, const std::string& folder)
{
    const pid_t pid = SpawnQuiet(args, folder);
    Ran ran;
    rusage use{};
    if (pid > 0 && ::wait4(pid, &ran.status, 0, &use) == pid)
        ran.peakKiB = use.ru_maxrss;
    return ran;
}

inline bool ReadAll(int fd, void* to, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, static_cast<char*>(to) + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

inline bool WriteAll(int fd, const void* from, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, static_cast<const char*>(from) + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Two pipes, closed on exec; false (and none left open) when either could not be made.
inline bool TwoPipes(int first[2], int second[2])
{
    if (::pipe2(first, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(second, O_CLOEXEC) == 0)
        return true;
    ::close(first[0]);
    ::close(first[1]);
    return false;
}

// The outside programs are started by a small process forked before main, while the benchmark is
// still small: a program started from a big process counts that process's peak memory as its own
// until its exec, so only one started from the small process has a peak of its own (a figure at
// the launcher's own size, some 4 MiB, is only a bound). Each request is the folder and the
// arguments, each ended by a NUL, after their length; each answer a Ran.
struct Launcher {
    int request = -1;
    int answer = -1;
};

inline Launcher& TheLauncher()
{
    static Launcher launcher;
    return launcher;
}

[[noreturn]] inline void LauncherLoop(int request, int answer)
{
    for (;;) {
        std::uint32_t size = 0;
        std::string blob;
        if (!ReadAll(request, &size, sizeof size))
            _exit(0);
        blob.resize(size);
        if (!ReadAll(request, blob.data(), size))
            _exit(0);
        std::vector<std::string> parts;
        for (size_t at = 0; at < blob.size();) {
            const size_t end = blob.find('\0', at);
            parts.push_back(blob.substr(at, end - at));
            at = end + 1;
        }
        Ran ran;
        if (parts.size() >= 2)
            ran = SpawnAndWait(std::vector<std::string>(parts.begin() + 1, parts.end()), parts[0]);
        if (!WriteAll(answer, &ran, sizeof ran))
            _exit(0);
    }
}

inline bool StartLauncher()
{
    int toLauncher[2], fromLauncher[2];
    if (!TwoPipes(toLauncher, fromLauncher))
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(toLauncher[1]);
        ::close(fromLauncher[0]);
        LauncherLoop(toLauncher[0], fromLauncher[1]);
    }
    ::close(toLauncher[0]);
    ::close(fromLauncher[1]);
    if (pid < 0) {
        ::close(toLauncher[1]);
        ::close(fromLauncher[0]);
        return false;
    }
    TheLauncher() = {toLauncher[1], fromLauncher[0]};
    return true;
}

// The first argument that starts this benchmark's program again as ours alone: one run of our side
// in a process of its own, whose peak resident memory is set against the anchor's process (a
// process against a process, not our heap against a process).
constexpr const char* kOursAlone = "--ours-alone";

// Whether this process is a run of ours alone (its first argument kOursAlone), read before main.
inline bool StartedAsOursAlone()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string program, first;
    return std::getline(in, program, '\0') && std::getline(in, first, '\0') && first == kOursAlone;
}

// Forked once per benchmark program, before main (no thread runs yet). It ends when the benchmark
// closes its end of the pipe, at its exit. A run of ours alone starts no program: it has none (a
// fork would cost it time the program itself never spends).
inline const bool launcherStarted = !StartedAsOursAlone() && StartLauncher();

// The largest resident memory of the outside programs run since the last reset, in KiB; 0 when it
// is not known.
inline long& ChildPeakKiB()
{
    static long peak = 0;
    return peak;
}

// Waits for a child program this process started itself and keeps its peak resident memory; its
// wait status. The child counts this process's peak until its exec, so its figure is its own only
// when it is above ours; otherwise it is not known and not kept.
inline int Reap(pid_t pid)
{
    int status = 0;
    rusage child{}, self{};
    if (::wait4(pid, &status, 0, &child) == pid && ::getrusage(RUSAGE_SELF, &self) == 0 &&
        child.ru_maxrss > self.ru_maxrss)
        ChildPeakKiB() = std::max(ChildPeakKiB(), static_cast<long>(child.ru_maxrss));
    return status;
}

// Runs a program with its output thrown away and LC_ALL=C, without a shell, in `folder` when one
// is given, through the launcher (or directly when it could not start); false when it could not
// run or failed.
inline bool Run(const std::vector<std::string>& args, const std::string& folder = "")
{
    std::string blob = folder + '\0';
    for (const std::string& a : args)
        blob += a + '\0';
    const std::uint32_t size = static_cast<std::uint32_t>(blob.size());
    const Launcher& launcher = TheLauncher();
    Ran ran;
    if (launcher.request >= 0 && WriteAll(launcher.request, &size, sizeof size) &&
        WriteAll(launcher.request, blob.data(), blob.size()) &&
        ReadAll(launcher.answer, &ran, sizeof ran)) {
        ChildPeakKiB() = std::max(ChildPeakKiB(), ran.peakKiB);
    } else {
        ran = SpawnAndWait(args, folder);
        rusage self{};
        if (::getrusage(RUSAGE_SELF, &self) == 0 && ran.peakKiB > self.ru_maxrss)
            ChildPeakKiB() = std::max(ChildPeakKiB(), ran.peakKiB);
    }
    return ran.status != -1 && WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0;
}

// True when a program of that name is in /usr/bin or /bin (where Run looks).
inline bool Installed(const std::string& program)
{
    return ::access(("/usr/bin/" + program).c_str(), X_OK) == 0 ||
           ::access(("/bin/" + program).c_str(), X_OK) == 0;
}

// The load of the machine (the one-minute average), printed beside every figure.
inline double Load()
{
    double load[3] = {};
    return getloadavg(load, 3) > 0 ? load[0] : -1;
}

// The path of this benchmark's own program.
inline std::string SelfProgram()
{
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

inline bool RunsOursAlone(int argc, char** argv)
{
    return argc > 1 && std::string(argv[1]) == kOursAlone;
}

// Ours as the user meets it: a process of its own that has already started (its libraries
// loaded, its host state read, as the running program has when the user gives a command), timed
// from the command to its end. Start() makes the process and waits, untimed, until it is ready;
// Go() lets it run the command and waits for its exit.
constexpr int kGoFd = 3;     // the waiting process reads its go here
constexpr int kReadyFd = 4;  // and writes that it is ready here
constexpr const char* kWaitForGo = "KV_BENCH_WAIT_FOR_GO=1";

// Called by a run of ours alone once its start is done and before the command: when it was started
// by OursInWaiting, says it is ready and waits for the go; otherwise returns at once.
inline bool StartedWaitingForGo()
{
    const char* wait = std::getenv("KV_BENCH_WAIT_FOR_GO");
    return wait != nullptr && std::string(wait) == "1";
}

inline void AwaitGo()
{
    if (!StartedWaitingForGo())
        return;
    char byte = 'r';
    (void)WriteAll(kReadyFd, &byte, 1);
    (void)ReadAll(kGoFd, &byte, 1);
    ::close(kGoFd);
}

// Called by a run of ours alone when its command is done: the user sees it done here, not when the
// process ends (the running program goes on). Returns the process's exit code for `ok`.
inline int CommandDone(bool ok)
{
    if (StartedWaitingForGo()) {
        const char byte = ok ? '1' : '0';
        (void)WriteAll(kReadyFd, &byte, 1);
        ::close(kReadyFd);
    }
    return ok ? 0 : 1;
}

class OursInWaiting {
public:
    OursInWaiting() = default;
    OursInWaiting(const OursInWaiting&) = delete;
    OursInWaiting& operator=(const OursInWaiting&) = delete;
    // Starts this program again with kOursAlone and `args`; false when it could not start or
    // ended before it was ready.
    bool Start(const std::vector<std::string>& args)
    {
        (void)End();
        int go[2], ready[2];
        if (!TwoPipes(go, ready))
            return false;
        std::vector<std::string> all = {SelfProgram(), kOursAlone};
        all.insert(all.end(), args.begin(), args.end());
        pid_ = SpawnQuiet(all, "", {kWaitForGo}, {{go[0], kGoFd}, {ready[1], kReadyFd}});
        ::close(go[0]);
        ::close(ready[1]);
        if (pid_ < 0) {
            ::close(go[1]);
            ::close(ready[0]);
            return false;
        }
        goFd_ = go[1];
        readyFd_ = ready[0];
        char byte = 0;
        return ReadAll(readyFd_, &byte, 1) && byte == 'r';
    }

    // Lets the started process run its command and waits until it says the command is done
    // (timed); true when it succeeded.
    bool Go()
    {
        if (goFd_ < 0)
            return false;
        char byte = 'g';
        (void)WriteAll(goFd_, &byte, 1);
        ::close(goFd_);
        goFd_ = -1;
        done_ = ReadAll(readyFd_, &byte, 1) && byte == '1';
        ::close(readyFd_);
        readyFd_ = -1;
        return done_;
    }

    // Waits for the process's end (untimed: the running program does not end after a command);
    // true when its command succeeded and it ended well.
    bool End()
    {
        (void)Go();
        if (pid_ < 0)
            return false;
        int status = 0;
        const bool waited = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return done_ && waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    ~OursInWaiting() { (void)End(); }

private:
    pid_t pid_ = -1;
    int goFd_ = -1;
    int readyFd_ = -1;
    bool done_ = false;
};

// Runs this program again with kOursAlone and `args` (through the launcher, untimed) and returns
// its peak resident memory in KiB; 0 when it failed or the figure is not known.
inline long PeakOfOursAlone(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {SelfProgram(), kOursAlone};
    all.insert(all.end(), args.begin(), args.end());
    ChildPeakKiB() = 0;
    const bool ran = Run(all);
    const long peak = ChildPeakKiB();
    ChildPeakKiB() = 0;
    return ran ? peak : 0;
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
// (a benchmark includes this header once, and its operator new below counts them). Atomic: the
// program's own worker threads allocate too.
struct HeapCount {
    std::atomic<long long> now{0};
    std::atomic<long long> peak{0};
};
inline HeapCount& Heap()
{
    static HeapCount count;
    return count;
}
inline void ResetHeapPeak() { Heap().peak = Heap().now.load(); }
inline long long HeapPeakSince(long long base) { return Heap().peak - base; }

// The folder the benchmark's program lives in: where its inputs are made once and kept.
inline std::string OwnFolder()
{
    const std::string self = SelfProgram();
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

// Where a benchmark makes its inputs: TMPDIR, else /tmp.
inline std::string TempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// A fresh folder under TempRoot() (prefix and six random characters), or empty.
inline std::string MakeTempFolder(const std::string& prefix)
{
    std::string path = TempRoot() + "/" + prefix + "XXXXXX";
    return mkdtemp(path.data()) != nullptr ? path : std::string();
}

// The benchmark's own folder for its inputs under TempRoot(), made at the first call and removed
// with everything in it when the program ends (by the process that made it, not by a child).
inline std::string ScratchFolder()
{
    struct Folder {
        std::string path = MakeTempFolder("kvbench");
        pid_t maker = getpid();
        ~Folder()
        {
            std::error_code error;
            if (!path.empty() && getpid() == maker)
                std::filesystem::remove_all(path, error);
        }
    };
    static Folder folder;
    return folder.path;
}

// Everything written so far goes to the disk (sync), and the cached pages of the files below
// folder are dropped where the kernel lets them go (what is clean after the sync): the next side
// reads them from the disk as the one before did. Other programs' caches are left alone.
inline void FlushAndDrop(const std::string& folder)
{
    ::sync();
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

// The sizes to measure: those given as arguments, else the defaults (10,000, 100,000 and 1,000,000
// unless the benchmark names its own).
inline std::vector<long> Sizes(int argc, char** argv,
                               std::vector<long> defaults = {10000, 100000, 1000000})
{
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    return sizes.empty() ? defaults : sizes;
}

// User and system time of the process itself and of its children waited for so far.
inline double CpuSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage use{};
        ::getrusage(who, &use);
        total += static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                 static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// The files under a folder whose names hold `part`, in a fixed order (links and unreadable
// folders left out).
inline std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& root,
                                                  const std::string& part)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, ec),
         end;
         it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && name.size() > part.size() &&
            name.find(part) != std::string::npos)
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// `size` bytes of this machine's own files as an archive of sources and programs holds them: whole
// files taken in turn from C and C++ headers, shared libraries and PNG icons, about 55%, 35% and
// 10% by bytes; a kind that runs out starts over.
inline std::vector<std::uint8_t> MixedData(std::size_t size)
{
    const std::vector<std::filesystem::path> kinds[3] = {
        FilesOf("/usr/include", ".h"), FilesOf("/usr/lib/x86_64-linux-gnu", ".so."),
        FilesOf("/usr/share/icons", ".png")};
    const double share[3] = {0.55, 0.35, 0.10};
    std::size_t next[3] = {0, 0, 0};
    std::size_t taken[3] = {0, 0, 0};
    std::vector<std::uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (!kinds[i].empty() && taken[i] / share[i] < taken[k] / share[k])
                k = i;
        if (kinds[k].empty())
            break;
        std::ifstream f(kinds[k][next[k]++ % kinds[k].size()], std::ios::binary);
        const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(f)),
                                             std::istreambuf_iterator<char>());
        out.insert(out.end(), file.begin(), file.end());
        taken[k] += file.size();
    }
    out.resize(size);
    return out;
}

// A tool ours is measured against: its name as printed and one run of it.
struct Anchor {
    std::string name;
    std::function<void()> run;
};

// One figure: what is measured, how many timed rounds, and the work of each side.
struct Case {
    std::string what;
    int rounds = 5;
    std::function<void()> prepare = {};  // before each side's run, untimed (may be empty)
    std::function<void()> forget =
        {};  // before ours only, untimed: drops what a user's first call lacks
    std::function<void()> ours;
    std::function<void()> after = {};  // after ours only, untimed (may be empty)
    std::vector<Anchor> anchors;
    // The arguments after kOursAlone that make this program run ours once by itself (empty: its
    // peak resident memory is not measured); each run follows a prepare.
    std::vector<std::string> oursAlone = {};
};

// One round of both sides, ours first in an even round and last in an odd one: the order turns
// round every round, so neither side always finds what the other left.
inline void InTurn(int round, const std::function<void()>& ours, const std::function<void()>& theirs)
{
    if (round % 2 == 0) {
        ours();
        theirs();
    } else {
        theirs();
        ours();
    }
}

// Every figure takes at least this many timed rounds.
constexpr int kLeastRounds = 5;

// KV_BENCH_ONLY=prepare, ours or theirs: Compare makes one round of that side alone, untimed (the
// first anchor for theirs), so that `strace -c -f` or perf sees one side.
inline const char* OnlySide()
{
    return std::getenv("KV_BENCH_ONLY");
}

// The rounds every benchmark takes: one untimed round of every side (so all start warm), then at
// least five rounds in turn, ours first in one round and last in the next, every run after its
// prepare. Prints one line per anchor:
// the medians, the ratio ours/theirs per round (median and p25-p75), the peak heap of ours and the
// peak resident memory of the anchor's programs (when it runs them through Run, or Reap where the
// figure is known).
// KV_BENCH_CASE: only the figures whose text holds it. KV_BENCH_ROUNDS: more rounds than the
// figure's own (for a machine that is not quiet), each printed to stderr with its CPU time.
inline void Compare(const Case& c)
{
    auto prepare = [&] {
        if (c.prepare)
            c.prepare();
    };
    if (const char* only = std::getenv("KV_BENCH_CASE");
        only != nullptr && c.what.find(only) == std::string::npos)
        return;
    if (const char* only = OnlySide()) {
        prepare();
        if (c.forget)
            c.forget();
        if (std::string(only) == "ours") {
            c.ours();
            if (c.after)
                c.after();
        }
        else if (std::string(only) == "theirs" && !c.anchors.empty())
            c.anchors.front().run();
        return;
    }
    int rounds = std::max(c.rounds, kLeastRounds);
    const char* more = std::getenv("KV_BENCH_ROUNDS");
    if (more != nullptr && std::atoi(more) > 0)
        rounds = std::atoi(more);
    std::vector<Pair> pairs(c.anchors.size());
    std::vector<long> theirPeak(c.anchors.size(), 0);
    long long peak = 0;
    for (int i = 0; i <= rounds; ++i) {
        double ours = 0, oursCpu = 0;
        const auto runOurs = [&] {
            prepare();
            if (c.forget)
                c.forget();
            const long long base = Heap().now;
            ResetHeapPeak();
            const double cpu = CpuSeconds();
            ours = Time(c.ours);
            oursCpu = CpuSeconds() - cpu;
            if (c.after)
                c.after();
            peak = std::max(peak, HeapPeakSince(base));
        };
        std::vector<double> theirs(c.anchors.size()), theirsCpu(c.anchors.size());
        const auto runTheirs = [&] {
            for (size_t k = 0; k < c.anchors.size(); ++k) {
                prepare();
                ChildPeakKiB() = 0;
                const double cpu = CpuSeconds();
                theirs[k] = Time(c.anchors[k].run);
                theirsCpu[k] = CpuSeconds() - cpu;
                theirPeak[k] = std::max(theirPeak[k], ChildPeakKiB());
            }
        };
        InTurn(i, runOurs, runTheirs);
        if (i == 0)
            continue;
        for (size_t k = 0; k < c.anchors.size(); ++k) {
            pairs[k].Add(ours, theirs[k]);
            if (more != nullptr)
                std::fprintf(stderr, "%s round %d: ours %.3f s (cpu %.3f s), %s %.3f s (cpu %.3f s), ratio %.2f\n",
                             c.what.c_str(), i, ours, oursCpu, c.anchors[k].name.c_str(), theirs[k], theirsCpu[k],
                             ours / theirs[k]);
        }
    }
    long oursResident = 0;
    if (!c.oursAlone.empty()) {
        prepare();
        oursResident = PeakOfOursAlone(c.oursAlone);
    }
    for (size_t k = 0; k < c.anchors.size(); ++k) {
        std::printf("%s: %s, load %.2f, peak heap %lld KiB", c.what.c_str(),
                    pairs[k].Figures(c.anchors[k].name.c_str()).c_str(), Load(), peak / 1024);
        if (oursResident > 0)
            std::printf(", peak resident ours %ld KiB", oursResident);
        if (theirPeak[k] > 0)
            std::printf(" (%s peak resident %ld KiB)", c.anchors[k].name.c_str(), theirPeak[k]);
        std::printf("\n");
    }
    std::fflush(stdout);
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
    const long long now = h.now.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = h.peak.load();
    while (now > peak && !h.peak.compare_exchange_weak(peak, now)) {
    }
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
