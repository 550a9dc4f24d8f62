// The viewer as a user meets it on large files, against `less` and `grep`.
//
// Opening: sparse files of 100 MiB, 1 GiB and 10 GiB (text at the start) opened in the real viewer
// window (offscreen) until its first paint, against `less` on an 80x25 pseudo-terminal until its
// first prompt (the file's name on the bottom line). Goal: flat, 10 GiB within 1.2 of 100 MiB.
//
// Search: texts of 10 MiB, 100 MiB and 1 GiB with a word in their last MiB, found by the viewer's
// search from the top the way the window runs it (the file opened fresh, blocks of a MiB, the
// message queue served every 20 ms), against `LC_ALL=C grep -c -F` (with case) and
// `grep -c -i -F` (without). Goal: at most 1.5 at 1 GiB, memory flat.
//
// Both sides warm (each file read once before timing); rounds alternate (for opening, each round
// takes the three sizes in turn); the ratio per round, median with p25-p75, our peak heap, and at
// the end the peak resident memory of the whole run. The files live in a private temporary folder that goes
// at the end; a 1 GiB text is written once per run and deleted before the next size.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchkit.h"

#include <QApplication>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/forms.h"
#include "platform/win16/messages.h"
#include "viewer/listunit.h"
#include "viewer/viewsearch.h"

namespace {

// ---- constants ----

constexpr int kOpenRounds = 15;
constexpr std::int64_t kMiB = std::int64_t(1) << 20;
// The word searched for, in its file's last MiB; it occurs nowhere else.
constexpr const char* kWord = "ZebraQuokka";
constexpr const char* kWordLower = "zebraquokka";

// ---- the inputs ----

// Lines of pseudo-random words (lower case, so the mixed-case word is the only hit either way).
std::string TextChunk(std::size_t size)
{
    std::string s;
    s.reserve(size);
    unsigned seed = 12345;
    while (s.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = (seed >> 16) % 40;
        s += r < 26 ? char('a' + r) : r < 36 ? ' ' : r < 38 ? '\r' : '\n';
    }
    s.resize(size);
    return s;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A sparse file of `size` bytes with 64 KiB of text at its start.
bool MakeSparse(const std::string& path, std::int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const std::string text = TextChunk(64 * 1024);
    const bool ok = WriteAll(fd, text.data(), text.size()) && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}

// A text of `size` bytes with the word 512 KiB before its end; its offset, -1 on failure.
std::int64_t MakeText(const std::string& path, std::int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return -1;
    const std::string chunk = TextChunk(static_cast<std::size_t>(kMiB));
    bool ok = true;
    for (std::int64_t at = 0; ok && at < size; at += kMiB)
        ok = WriteAll(fd, chunk.data(), static_cast<std::size_t>(std::min(kMiB, size - at)));
    const std::int64_t wordAt = size - kMiB / 2;
    ok = ok && ::pwrite(fd, kWord, std::strlen(kWord), static_cast<off_t>(wordAt)) ==
                   static_cast<ssize_t>(std::strlen(kWord));
    ::close(fd);
    return ok ? wordAt : -1;
}

// Reads a file once, so that both sides find it in the page cache.
void Warm(const std::string& path)
{
    benchkit::Run({"cat", path});
}

// ---- ours ----

// Runs the program's messages once, as its main loop does.
void ServeMessages()
{
    QApplication::processEvents(QEventLoop::AllEvents);
    kvwin::ProcessMessages();
}

// Opens the viewer window on C:\<name> and waits for its first paint; the seconds, or a huge
// value when no paint came within ten seconds. The window is closed afterwards (not timed).
double OpenToFirstPaint(const std::string& name)
{
    const auto start = std::chrono::steady_clock::now();
    const HWND window = OpenViewer(0, "C:", name, true);
    TLister* pane = ListerOfWindow(window);
    while (pane != nullptr && pane->paintedLines.empty() && benchkit::Seconds(start) < 10.0)
        ServeMessages();
    const double t = benchkit::Seconds(start);
    const bool painted = pane != nullptr && !pane->paintedLines.empty();
    CloseViewerWindows();
    ServeMessages();
    return painted ? t : 1e9;
}

// The search from the top of a freshly opened file, with the window's between-blocks step (the
// message queue served every 20 ms); the seconds, or a huge value when the word was not found
// where it is.
double SearchFromTop(const std::string& name, const kvviewer::ViewerSearchText& text, std::int64_t wordAt)
{
    const auto start = std::chrono::steady_clock::now();
    kvviewer::TViewerFile v;
    v.directory = "C:";
    v.currentName = name;
    v.fontKind = kvviewer::kFontAnsi;
    v.valid = true;
    kvviewer::ReadViewerFileSize(v);
    kvviewer::ViewerReadBlock(v, 0);
    kvviewer::ViewerSearchState s;
    s.searchStart = -1;
    auto lastPump = std::chrono::steady_clock::now();
    const kvviewer::ViewerSearchResult r = kvviewer::ViewerSearch(v, s, text, 0, [&lastPump](int) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump < std::chrono::milliseconds(20))
            return;
        lastPump = now;
        Application->ProcessMessages();
    });
    const double t = benchkit::Seconds(start);
    return r == kvviewer::ViewerSearchResult::found && s.searchStart == wordAt ? t : 1e9;
}

// ---- the anchors ----

// `less` on an 80x25 pseudo-terminal until its first prompt shows the file's name; the seconds,
// or a huge value when no prompt came within ten seconds. less is ended afterwards (not timed).
double LessToPrompt(const std::string& path, const std::string& name)
{
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return 1e9;
    if (pid == 0) {
        char* argv[] = {const_cast<char*>("less"), const_cast<char*>(path.c_str()), nullptr};
        char* envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("LC_ALL=C"),
                        const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LESSHISTFILE=-"),
                        nullptr};
        ::execve("/usr/bin/less", argv, envp);
        ::_exit(127);
    }
    std::string seen;
    bool prompted = false;
    char buf[4096];
    while (!prompted && benchkit::Seconds(start) < 10.0) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        seen.append(buf, static_cast<std::size_t>(n));
        // A question whether to show a binary file names the file too: that is no prompt.
        if (seen.find("binary file") != std::string::npos)
            break;
        prompted = seen.find(name) != std::string::npos;
    }
    const double t = benchkit::Seconds(start);
    ::kill(pid, SIGTERM);
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return prompted ? t : 1e9;
}

double Grep(const std::vector<std::string>& flags, const std::string& path)
{
    std::vector<std::string> args{"grep", "-c"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(path);
    return benchkit::Time([&] {
        if (!benchkit::Run(args))
            std::fprintf(stderr, "grep failed\n");
    });
}

// ---- the figures ----

std::string SizeText(std::int64_t size)
{
    return size >= 1024 * kMiB ? std::to_string(size / (1024 * kMiB)) + " GiB" : std::to_string(size / kMiB) + " MiB";
}

// The process's peak resident memory (VmHWM), in MiB; 0 when it cannot be read.
double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The program's own figures are the output: Qt's notes about the offscreen desktop are dropped.
void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

// The three sizes are measured in the same rounds (each round opens each size once with ours and
// with less), so that a busy moment of the machine or a warmer cache does not favour one size.
void MeasureOpen(const std::string& home, const std::vector<std::int64_t>& sizes)
{
    std::vector<std::string> names, paths;
    for (const std::int64_t size : sizes) {
        names.push_back("sparse" + std::to_string(size / kMiB) + "m.txt");
        paths.push_back(home + "/" + names.back());
        if (!MakeSparse(paths.back(), size)) {
            std::fprintf(stderr, "cannot make %s\n", paths.back().c_str());
            return;
        }
        OpenToFirstPaint(names.back());  // warm both
        LessToPrompt(paths.back(), names.back());
    }
    std::vector<benchkit::Pair> pairs(sizes.size());
    std::vector<long long> peaks(sizes.size(), 0);
    for (int round = 0; round < kOpenRounds; ++round)
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // The order turns round every round.
            const double lessFirst = round % 2 == 1 ? LessToPrompt(paths[i], names[i]) : 0;
            const long long base = benchkit::Heap().now;
            benchkit::ResetHeapPeak();
            const double ours = OpenToFirstPaint(names[i]);
            peaks[i] = std::max(peaks[i], benchkit::HeapPeakSince(base));
            pairs[i].Add(ours, round % 2 == 1 ? lessFirst : LessToPrompt(paths[i], names[i]));
        }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::printf("open to first paint, sparse %s: %s, load %.2f, peak heap %.1f MiB\n", SizeText(sizes[i]).c_str(),
                    pairs[i].Figures("less").c_str(), benchkit::Load(), double(peaks[i]) / double(kMiB));
    }
    // Flatness: ours at the largest size over ours at the smallest in the same round. It has rounds
    // of its own, ours only, each size opened right after another open of ours and the order turned
    // every round: an open that follows a run of less finds the process's caches cold and takes
    // three times as long at any size, which the rounds above cannot avoid for every size at once.
    benchkit::Pair flat;
    for (int round = 0; round < kOpenRounds; ++round) {
        std::vector<double> t(sizes.size());
        OpenToFirstPaint(names[std::size_t(round) % names.size()]);  // settles the caches after the last round
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const std::size_t i = (k + std::size_t(round)) % sizes.size();
            t[i] = OpenToFirstPaint(names[i]);
        }
        flat.Add(t.back(), t.front());
    }
    for (const std::string& path : paths)
        std::filesystem::remove(path);
    const std::vector<double> r = flat.Ratios();
    std::printf("open flatness: ours at %s / ours at %s %.2f (p25-p75 %.2f-%.2f; goal at most 1.20)\n",
                SizeText(sizes.back()).c_str(), SizeText(sizes.front()).c_str(), benchkit::Quantile(r, 0.5),
                benchkit::Quantile(r, 0.25), benchkit::Quantile(r, 0.75));
    std::fflush(stdout);
}

void MeasureSearch(const std::string& home, std::int64_t size)
{
    const std::string name = "text" + std::to_string(size / kMiB) + "m.txt";
    const std::string path = home + "/" + name;
    const std::int64_t wordAt = MakeText(path, size);
    if (wordAt < 0) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        std::filesystem::remove(path);
        return;
    }
    Warm(path);
    const int rounds = size >= 1024 * kMiB ? 5 : 7;
    const kvviewer::ViewerSearchText withCase{kWord, false, true, false};
    const kvviewer::ViewerSearchText noCase{kWordLower, false, false, false};
    const long long base = benchkit::Heap().now;
    benchkit::ResetHeapPeak();
    benchkit::Pair cased, uncased;
    for (int round = 0; round < rounds; ++round) {
        // The order turns round every round.
        const bool oursFirst = round % 2 == 0;
        const auto pairOf = [&](benchkit::Pair& pair, const kvviewer::ViewerSearchText& text,
                                const std::vector<std::string>& grep) {
            const double theirsFirst = oursFirst ? 0 : Grep(grep, path);
            const double ours = SearchFromTop(name, text, wordAt);
            pair.Add(ours, oursFirst ? Grep(grep, path) : theirsFirst);
        };
        pairOf(cased, withCase, {"-F", kWord});
        pairOf(uncased, noCase, {"-i", "-F", kWordLower});
    }
    const double peak = double(benchkit::HeapPeakSince(base)) / double(kMiB);
    std::printf("search with case, %s: %s, load %.2f, peak heap %.1f MiB\n", SizeText(size).c_str(),
                cased.Figures("grep -c -F").c_str(), benchkit::Load(), peak);
    std::printf("search without case, %s: %s, load %.2f, peak heap %.1f MiB\n", SizeText(size).c_str(),
                uncased.Figures("grep -c -i -F").c_str(), benchkit::Load(), peak);
    std::fflush(stdout);
    std::filesystem::remove(path);
}

}  // namespace

// ---- the program ----

// Argument: "open" or "search" runs that half only.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(&QuietQt);
    const std::string only = argc > 1 ? argv[1] : "";
    const std::string root = benchkit::MakeTempFolder("kvviewbench");
    if (root.empty())
        return 1;
    const std::string home = root + "/home";
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
    Application->Initialize(argc, argv);
    InitListUnit();

    if (only.empty() || only == "open")
        MeasureOpen(home, {100 * kMiB, 1024 * kMiB, 10240 * kMiB});
    if (only.empty() || only == "search")
        for (const std::int64_t size : {10 * kMiB, 100 * kMiB, 1024 * kMiB})
            MeasureSearch(home, size);
    CloseViewerWindows();
    std::printf("peak resident memory of the whole run (Qt, the window and the searches) %.1f MiB\n",
                PeakResidentMiB());
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
