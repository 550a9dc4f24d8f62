// A world for the file-operation tests: the file-system layer's private world (C: the home folder,
// D: a second folder, E: a folder on another file system when /dev/shm is one), every question
// of the engines answered from a script (and written down), faults cleared between tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <memory>

#include "foundation/enginequestions.h"
#include "foundation/fsworld.h"
#include "foundation/progress.h"
#include "foundation/windowprogress.h"
#include "panels/overwrite.h"
#include "platform/host/faulthook.h"
#include "platform/vcl/vcl_app.h"
#include "scripted_answers.h"

namespace fileops {

inline std::string ReadAll(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& hostPath, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary) << bytes;
}

// Everything in a host folder whose name starts with ".kv" (a copy's temporary file).
inline std::vector<std::string> TempFiles(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(".kv", 0) == 0)
            out.push_back(e.path().string());
    return out;
}

// Runs a command through argv (no shell); its standard output.
inline std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (status != nullptr)
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

class World : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        char tmpl[] = "/dev/shm/kvopsXXXXXX";
        const char* made = mkdtemp(tmpl);
        shm = made != nullptr ? made : "";
        fs.Build(fstest::kLong, shm.empty() ? "" : "E=" + shm + "\n");
        ::umask(022);
        kvhost::ClearFaults();
        ProgressAbort = 0;
    }

    void TearDown() override
    {
        kvhost::ClearFaults();
        ProgressAbort = 0;
        if (!shm.empty())
            std::filesystem::remove_all(shm);
    }

    // Host path below C: of a relative name.
    std::string H(const std::string& rel) const { return fs.home + "/" + rel; }
    // Windows path below C:.
    static std::string W(const std::string& rel)
    {
        std::string w = "C:\\" + rel;
        for (char& c : w)
            if (c == '/')
                c = '\\';
        return w;
    }

    // The operation's run: its questions answered by `answers`, its progress the progress
    // window's (none shown; ProgressAbort is the user's stop). NewRun starts another run.
    EngineRun& Run()
    {
        if (!run_)
            run_ = std::make_unique<EngineRun>(progress_, start_, answers);
        return *run_;
    }
    void NewRun(RunStart start = {})
    {
        start_ = start;
        run_.reset();
    }

    fstest::World fs;
    std::string shm;
    kvtest::ScriptedAnswers answers;

private:
    WindowProgress progress_;
    RunStart start_;
    std::unique_ptr<EngineRun> run_;
};

// The same world with its parts open to a table's rows, which are free functions of the fixture.
class OpenWorld : public World {
public:
    using World::answers;
    using World::fs;
    using World::H;
    using World::NewRun;
    using World::Run;
    using World::shm;
};

}  // namespace fileops
