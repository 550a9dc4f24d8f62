// The fixture of the cable link's two-process tests: this process is the client (a TLptTrans as
// a connection slot holds it), the cable server runs in a second process over the same test world.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "platform/win16/timers.h"
#include "remote/lptserver.h"
#include "remote/lpttrans.h"
#include "testworld.h"

// Links this process, as client, to a server child over a virtual cable on LPT1. SetUp builds the
// world, binds the program's units and runs BeforeConnect, then starts the server and connects the
// client, unless serve_ or connect_ is off. The child gets the world's root as its first argument
// and writes its output to server.log there. Log joins that file with the client's status lines to
// explain a failure. TearDown disconnects before it stops the server.
extern char** environ;

namespace kvtest {

// Makes repeatable data: equal seeds give equal bytes, as unsigned arithmetic wraps.
inline std::string Bytes(std::size_t size, unsigned seed)
{
    std::string data(size, '\0');
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so a higher byte is taken.
        // Seed 1 steps to 0x41C67EA6 and gives 0xC6.
        c = static_cast<char>(seed >> 16);
    }
    return data;
}

// Runs a program without a shell; its exit status (-1 when it could not start).
inline int RunProgram(std::vector<std::string> args)
{
    // These pointers lead into the strings of args, which must stay unchanged until the program is
    // spawned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CableLink : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        savedNt_ = IsWinNT;
        IsWinNT = 0;
        TheWorld().SetEnv("XDG_RUNTIME_DIR", TheWorld().Root());
        TheWorld().WritePlatformIni("[Ports]\nLPT1=cable:t\n");
        InitCall32();
        BindWin32Functions();
        FsSetLongNameMode(true);
        // Runs before the server starts too, so files and flags set here are in place for both
        // sides.
        BeforeConnect();
        std::filesystem::create_directories(Home("served"));
        std::filesystem::create_directories(Home("got"));
        if (serve_)
            StartServer();
        // Without a connection the status handler is not set either; a test that connects later
        // must set its own to fill log_.
        if (!connect_)
            return;
        conn_.hostname = "LPT1";
        conn_.OnStatusMessage = [this](TObject*, const std::string& line, TProtoFtp*, std::int16_t kind) {
            log_.push_back(std::to_string(kind) + " " + line);
        };
        ASSERT_EQ(conn_.Connect(false), 0) << Log();
    }

    void TearDown() override
    {
        conn_.Disconnect();
        StopServer();
        FsSetLongNameMode(false);
        IsWinNT = savedNt_;
        WorldTest::TearDown();
    }

    // Runs after the program's units are bound, before the client connects.
    virtual void BeforeConnect() {}

    void StartServer()
    {
        char program[] = KV_CABLE_SERVER;
        std::string root = TheWorld().Root();
        std::string mode = serverMode_;
        // With no mode the null ends the list right after the root, so the server counts two
        // arguments instead of three.
        char* argv[] = {program, root.data(), mode.empty() ? nullptr : mode.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is standard output; each start empties the log of the one before.
        posix_spawn_file_actions_addopen(&actions, 1, (root + "/server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        ASSERT_EQ(posix_spawn(&server_, program, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    void StopServer()
    {
        // A pid of 0 would make kill signal this whole process group. Resetting it below lets a
        // test stop the server itself before TearDown does.
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
            server_ = 0;
        }
    }

    std::string Home(const std::string& relative) { return TheWorld().Home() + "/" + relative; }
    std::string Read(const std::string& relative)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(Home(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const std::string& relative, const std::string& data)
    {
        // The temporary stream closes at the end of the statement, so the data is written out
        // before the return.
        std::ofstream(Home(relative), std::ios::binary) << data;
    }
    std::string Log()
    {
        std::string all;
        for (const std::string& line : log_)
            all += line + "\n";
        std::ifstream in(TheWorld().Root() + "/server.log");
        return all + "-- server --\n" + std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::set<std::string> ListedNames()
    {
        std::set<std::string> names;
        RemoteSearchRec rec;
        conn_.FindFirst(0, rec);
        // The find calls report through the global LastFileError, so it is tested straight after
        // each one. The set drops the order of the listing and repeated names.
        while (LastFileError == RemoteFindOk) {
            names.insert(rec.name);
            conn_.FindNext(rec);
        }
        conn_.FindClose(rec);
        return names;
    }

    TLptTrans conn_{nullptr};
    // SetUp reads this and the two flags below after BeforeConnect; setting them in a test's body
    // is too late.
    std::string serverMode_;  // the server program's second argument, when set
    bool connect_ = true;     // whether SetUp connects the client
    bool serve_ = true;       // whether SetUp starts the server
    pid_t server_ = 0;
    std::vector<std::string> log_;
    BYTE savedNt_ = 0;
};

}  // namespace kvtest
