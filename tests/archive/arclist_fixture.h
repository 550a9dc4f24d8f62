// Shared by the archive listing tests: a private world per test (HOME and XDG_CONFIG_HOME in a
// temporary folder that is drive C:), outside programs run with argv (never a shell), and the
// whole listing of an archive collected through ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "archive/arclist.h"

namespace arctest {

struct Listed {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t packed = 0;
    DWORD dateTime = 0;
    BYTE attr = 0;
    BYTE flags = 0;
    WORD method = 0;
    WORD disk = 0;
    std::int64_t offset = 0;
    bool unsafe = false;
};

struct Listing {
    int first = 0;
    std::vector<Listed> entries;
    PackerTypeCode type = 0;
};

inline Listing ListArchive(const std::string& windowsPath, PackerTypeCode preset = 0)
{
    Listing out;
    ArchiveSearchRecord rec;
    rec.Type = preset;
    out.first = ArchiveFindFirst(windowsPath.c_str(), rec);
    int r = out.first;
    while (r == ArcListOk) {
        out.type = rec.Type;
        out.entries.push_back({rec.Name, rec.UnpackedSize(), rec.PackedSize(), rec.DateTime, rec.Attr,
                               rec.Flags, rec.Method, rec.DiskNumber, rec.HeaderOffset, rec.UnsafeName});
        r = ArchiveFindNext(rec);
        if (out.entries.size() > 200000)
            break;
    }
    ArchiveFindClose(rec);
    return out;
}

// Runs a program with its arguments in a folder; the output (stdout and stderr) and exit code.
inline int RunTool(const std::vector<std::string>& argv, const std::string& dir, std::string* output = nullptr,
               const std::string& input = std::string())
{
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(in[1]);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TZ", "UTC", 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveProgram(const std::string& name)
{
    return RunTool({"sh", "-c", "command -v " + name}, "/") == 0;
}

// A packed DOS date-time as "YYYY-MM-DD hh:mm:ss".
inline std::string DosText(DWORD dt)
{
    WORD t = LOWORD(dt);
    WORD d = HIWORD(dt);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (d >> 9), (d >> 5) & 15, d & 31,
                  t >> 11, (t >> 5) & 63, (t & 31) * 2);
    return buf;
}

class ArchiveWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvarcXXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Host path and drive-C path of a file in the world.
    std::string Host(const std::string& rel) const { return root_ + "/" + rel; }
    static std::string Win(const std::string& rel)
    {
        std::string p = "C:\\" + rel;
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
        std::ofstream(Host(rel), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& rel) const
    {
        std::ifstream f(Host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::string root_;
};

} // namespace arctest
