// KERNEL processes: command-line splitting and programs started with posix_spawn.
//
// Each started process has a record that a small thread fills in when the process ends (it waits
// for the child, so no child is left a zombie, whether the program keeps a handle or not).
// Handles are numbers in a table beside the records; a record goes when its last handle is
// closed and the process has ended.
#include "platform/win16/process.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"

extern char** environ;

namespace {

// ---- the process table ----

// Task instances look like the 16-bit instance handles they stand for: above 32, below 64 KB.
constexpr HINSTANCE kFirstTask = 0x1000;
constexpr HINSTANCE kLastTask = 0xFFF0;

struct ProcessRecord {
    pid_t pid = 0;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    int handles = 0;
};

struct ProcessTable {
    std::mutex lock;
    std::condition_variable changed;
    std::map<HANDLE, std::shared_ptr<ProcessRecord>> handles;
    // Process handles have a range of their own, apart from file descriptors and find handles,
    // so that one CloseHandle can tell them apart; they still fit the 32 bits a thunk carries.
    HANDLE nextHandle = kvwin::kFirstProcessHandle;
    // 16-bit task instances of programs that WinExec and ShellExecute started: instance -> the
    // process handle the task keeps.
    std::map<HINSTANCE, HANDLE> tasks;
    HINSTANCE nextTask = kFirstTask;
};

// Never destroyed: the waiting threads may outlive the program's own clean-up.
ProcessTable& Table()
{
    static ProcessTable* table = new ProcessTable;
    return *table;
}

HANDLE AddHandle(std::shared_ptr<ProcessRecord> record)
{
    ProcessTable& t = Table();
    HANDLE h = t.nextHandle;
    while (t.handles.count(h) != 0)
        h += 4;
    t.nextHandle = h + 4 > kvwin::kLastProcessHandle ? kvwin::kFirstProcessHandle : h + 4;
    ++record->handles;
    t.handles.emplace(h, std::move(record));
    return h;
}

std::shared_ptr<ProcessRecord> RecordOf(HANDLE h)
{
    auto it = Table().handles.find(h);
    return it == Table().handles.end() ? nullptr : it->second;
}

void WatchProcess(std::shared_ptr<ProcessRecord> record)
{
    std::thread([record] {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(record->pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        std::lock_guard<std::mutex> g(Table().lock);
        record->ended = true;
        if (r < 0)
            record->exitCode = 0;
        else if (WIFEXITED(status))
            record->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            record->exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
        Table().changed.notify_all();
    }).detach();
}

DWORD WindowsErrorOfSpawn(int e)
{
    switch (e) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM: return 5;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return 8;
    case ENOEXEC: return 11;
    default: return 2;
    }
}

// ---- command-line splitting ----

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The program name: quoted to the next quote, else to the next blank; backslashes are literal.
size_t SplitProgramName(std::string_view s, std::vector<std::string>& out)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    if (i == s.size())
        return i;
    std::string name;
    if (s[i] == '"') {
        ++i;
        while (i < s.size() && s[i] != '"')
            name += s[i++];
        if (i < s.size())
            ++i;
    }
    while (i < s.size() && !IsBlank(s[i])) {
        if (s[i] != '"')
            name += s[i];
        ++i;
    }
    out.push_back(name);
    return i;
}

}  // namespace

namespace kvwin {

size_t ReadCommandLineText(std::string_view s, size_t i, bool& quoted, std::string& out, bool endAtClosingQuote)
{
    while (i < s.size() && (quoted || !IsBlank(s[i]))) {
        if (s[i] == '\\') {
            size_t n = 0;
            while (i < s.size() && s[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < s.size() && s[i] == '"') {
                out.append(n / 2, '\\');
                if (n % 2 == 1) {
                    out += '"';
                    ++i;
                }
            } else {
                out.append(n, '\\');
            }
        } else if (s[i] == '"') {
            if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                out += '"';  // "" inside quotes
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            if (!quoted && endAtClosingQuote)
                return i;
        } else {
            out += s[i++];
        }
    }
    return i;
}

std::vector<std::string> SplitCommandLine(std::string_view s)
{
    std::vector<std::string> out;
    size_t i = SplitProgramName(s, out);
    for (;;) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (i >= s.size())
            break;
        std::string arg;
        bool quoted = false;
        i = ReadCommandLineText(s, i, quoted, arg, false);
        out.push_back(arg);
    }
    return out;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& a = arguments[k];
        if (k > 0)
            line += ' ';
        if (k == 0) {
            // The program name cannot hold a quote; quoting it is enough.
            const bool needQuotes = a.empty() || a.find_first_of(" \t") != std::string::npos;
            line += needQuotes ? "\"" + a + "\"" : a;
            continue;
        }
        line += CommandLineArgument(a);
    }
    return line;
}

std::string CommandLineArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    return QuotedCommandLineArgument(argument);
}

std::string QuotedCommandLineArgument(const std::string& argument)
{
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

namespace {

// Whether a text holds a character of U+F000-U+F0FF (UTF-8 EF 80 80 to EF 83 BF), the range the
// host model shows odd characters of host names in.
bool HoldsStandIn(std::string_view text)
{
    for (size_t i = 0; i + 2 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xEF && (static_cast<unsigned char>(text[i + 1]) & 0xFC) == 0x80)
            return true;
    return false;
}

}  // namespace

std::string HostArgument(const std::string& argument)
{
    const bool drivePath = argument.size() >= 3 &&
                           ((argument[0] | 0x20) >= 'a' && (argument[0] | 0x20) <= 'z') &&
                           argument[1] == ':' && (argument[2] == '\\' || argument[2] == '/');
    if (!drivePath) {
        // A bare name (a user command's %N) may hold the private-use characters that stand for
        // what a Windows name cannot hold ("a\uF022b" for a"b): the program gets the host's name.
        return HoldsStandIn(argument) ? kvhost::HostNameOf(argument) : argument;
    }
    const auto host = kvhost::HostPathOf(argument);
    return host ? *host : argument;
}

namespace {

struct SpawnStreams {
    bool quiet = false;
    std::string stdinHost;
};

SpawnResult Spawn(const std::vector<std::string>& argv, const std::string& hostDir, const SpawnStreams& streams)
{
    SpawnResult result;
    if (argv.empty() || argv[0].empty()) {
        result.error = 2;
        return result;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a folder of its own a program starts in the caller's current directory, as on
    // Windows: that of the current drive, which the drive layer keeps (not the process's).
    std::string startDir = hostDir;
    if (startDir.empty())
        startDir = kvhost::HostPathOf(kvhost::CurrentDirOf(kvhost::CurrentDriveLetter())).value_or("");
    if (!startDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, startDir.c_str());
    // The child gets stdin, stdout and stderr and nothing else of ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (streams.quiet) {
        const std::string input = streams.stdinHost.empty() ? std::string("/dev/null") : streams.stdinHost;
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const bool hasSlash = argv[0].find('/') != std::string::npos;
    const int rc = hasSlash ? posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ)
                            : posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.error = WindowsErrorOfSpawn(rc);
        return result;
    }
    auto record = std::make_shared<ProcessRecord>();
    record->pid = pid;
    {
        std::lock_guard<std::mutex> g(Table().lock);
        result.process = AddHandle(record);
    }
    WatchProcess(record);
    return result;
}

}  // namespace

SpawnResult SpawnHostProgram(const std::vector<std::string>& argv, const std::string& hostDir)
{
    return Spawn(argv, hostDir, SpawnStreams {});
}

SpawnResult SpawnHostProgramQuiet(const std::vector<std::string>& argv, const std::string& hostDir,
                                  const std::string& stdinHost)
{
    return Spawn(argv, hostDir, SpawnStreams {true, stdinHost});
}

BOOL TerminateHostProcess(HANDLE process)
{
    std::lock_guard<std::mutex> g(Table().lock);
    auto record = RecordOf(process);
    if (!record || record->ended)
        return FALSE;
    return ::kill(record->pid, SIGTERM) == 0 ? TRUE : FALSE;
}

DWORD WaitForProcess(HANDLE process, DWORD milliseconds)
{
    std::unique_lock<std::mutex> g(Table().lock);
    auto record = RecordOf(process);
    if (!record)
        return WAIT_FAILED;
    auto ended = [&] { return record->ended; };
    if (milliseconds == INFINITE)
        Table().changed.wait(g, ended);
    else
        Table().changed.wait_for(g, std::chrono::milliseconds(milliseconds), ended);
    return record->ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetProcessExitCode(HANDLE process, DWORD* exitCode)
{
    std::lock_guard<std::mutex> g(Table().lock);
    auto record = RecordOf(process);
    if (!record || exitCode == nullptr)
        return FALSE;
    *exitCode = record->ended ? record->exitCode : STILL_ACTIVE;
    return TRUE;
}

HANDLE DuplicateProcessHandle(HANDLE process)
{
    std::lock_guard<std::mutex> g(Table().lock);
    auto record = RecordOf(process);
    return record ? AddHandle(record) : 0;
}

BOOL CloseProcessHandle(HANDLE process)
{
    std::lock_guard<std::mutex> g(Table().lock);
    auto it = Table().handles.find(process);
    if (it == Table().handles.end())
        return FALSE;
    --it->second->handles;
    Table().handles.erase(it);
    return TRUE;
}

HINSTANCE AdoptAsTask(HANDLE process)
{
    std::lock_guard<std::mutex> g(Table().lock);
    ProcessTable& t = Table();
    // Tasks that have ended are forgotten here, so the table stays as small as the running set.
    for (auto it = t.tasks.begin(); it != t.tasks.end();) {
        auto record = RecordOf(it->second);
        if (record && !record->ended) {
            ++it;
            continue;
        }
        t.handles.erase(it->second);
        it = t.tasks.erase(it);
    }
    if (RecordOf(process) == nullptr)
        return 0;
    HINSTANCE instance = t.nextTask;
    while (t.tasks.count(instance) != 0)
        instance += 8;
    t.nextTask = instance + 8 > kLastTask ? kFirstTask : instance + 8;
    t.tasks.emplace(instance, process);
    return instance;
}

HANDLE ProcessOfTask(HINSTANCE instance)
{
    std::lock_guard<std::mutex> g(Table().lock);
    auto it = Table().tasks.find(instance);
    return it == Table().tasks.end() ? 0 : it->second;
}

int ProcessIdOf(HANDLE process)
{
    std::lock_guard<std::mutex> g(Table().lock);
    auto record = RecordOf(process);
    return record ? record->pid : 0;
}

}  // namespace kvwin

// GetExePtr: Windows gives the module of a task's instance (0 once the task has gone). Here the
// instance itself while the program runs; an ended task is forgotten.
HANDLE GetExePtr(HANDLE instance)
{
    std::lock_guard<std::mutex> g(Table().lock);
    ProcessTable& t = Table();
    auto it = t.tasks.find(instance);
    if (it == t.tasks.end())
        return 0;
    auto record = RecordOf(it->second);
    if (record && !record->ended)
        return instance;
    t.handles.erase(it->second);
    t.tasks.erase(it);
    return 0;
}
