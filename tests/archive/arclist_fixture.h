// Shared by the archive listing tests: a private world per test (HOME and XDG_CONFIG_HOME in a
// temporary folder that is drive C:), outside programs run with argv (never a shell), and the
// whole listing of an archive collected through ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include <gtest/gtest.h>

#include "platform/host/hostpath.h"

#include <optional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "archive/arclist.h"
#include "testworld.h"

namespace arctest {

// ListArchive fills this by position, so the order of the fields must match its initialiser list.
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
    bool link = false;
};

// The result of ArchiveFindFirst is kept in first, so a test can tell an archive that failed to
// open from one that listed entries. The type stays 0 unless an entry was found.
struct Listing {
    int first = 0;
    std::vector<Listed> entries;
    PackerTypeCode type = 0;
};

// The preset goes into the record before the search starts. The code that ends the loop is not
// returned, so a listing that stops early shows as fewer entries.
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
                               rec.Flags, rec.Method, rec.DiskNumber, rec.HeaderOffset, rec.UnsafeName, rec.Link});
        r = ArchiveFindNext(rec);
        // Keeps a listing that never ends from hanging the test; it stops with 200001 entries.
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
        // The child must drop its copy of the input's write end, or a tool that reads to the end
        // of its input would wait for itself.
        close(out[0]);
        close(in[1]);
        // Exit code 126 means the folder could not be entered, 127 that the program could not be
        // started. _exit leaves without running the test process's exit handlers in the child.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        // A fixed locale and time zone make the tool's texts and times comparable on different
        // machines.
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TZ", "UTC", 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // While the parent held this write end open, the read loop below would never see the end of
    // the output.
    close(out[1]);
    close(in[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    std::string text;
    char buf[65536];
    ssize_t n;
    // The output is drained before waitpid: a child blocked on a full pipe would not exit, and
    // both would wait.
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    // A child ended by a signal gives -1, the same as a failed pipe.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveProgram(const std::string& name)
{
    // "command" is built into the shell, hence sh. The name becomes part of the command line, so
    // it must be a plain program name.
    return RunTool({"sh", "-c", "command -v " + name}, "/") == 0;
}

// A packed DOS date-time as "YYYY-MM-DD hh:mm:ss".
inline std::string DosText(DWORD dt)
{
    // The date is the high word, the time the low one with seconds halved: 0x5D8E70A9 gives
    // "2026-12-14 14:05:18".
    WORD t = LOWORD(dt);
    WORD d = HIWORD(dt);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (d >> 9), (d >> 5) & 15, d & 31,
                  t >> 11, (t >> 5) & 63, (t & 31) * 2);
    return buf;
}

// One entry of `lsar -L`: its key line ("name: ") and its "Key: value" fields.
struct LsarEntry {
    std::string name;
    std::map<std::string, std::string> fields;
    std::string Get(const std::string& key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
    // "5.00 KB (5000 bytes)" or "20 bytes" as a number.
    std::uint64_t Bytes(const std::string& key) const
    {
        // The exact count is in the parentheses; without that step "5.00 KB (5000 bytes)" would
        // give 5. std::stoull stops at the blank after the digits and throws if the field is
        // missing.
        std::string v = Get(key);
        std::size_t open = v.find('(');
        return std::stoull(open == std::string::npos ? v : v.substr(open + 1));
    }
};

inline std::vector<LsarEntry> LsarListing(const std::string& hostPath)
{
    std::string text;
    RunTool({"lsar", "-L", hostPath}, "/", &text);
    std::vector<LsarEntry> out;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {   // "path: FORMAT"
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        // An unindented line ending in ": " opens an entry. Lines indented by exactly two blanks
        // are its fields, and deeper ones are skipped.
        if (line[0] != ' ' && line.size() >= 2 && line.compare(line.size() - 2, 2, ": ") == 0) {
            out.push_back({line.substr(0, line.size() - 2), {}});
        } else if (!out.empty() && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            // The first colon separates key and value, so a time such as 14:05:19 stays whole in
            // the value.
            std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            out.back().fields[line.substr(2, colon - 2)] = value;
        }
    }
    return out;
}

// "2026-12-14 14:05:19 +0000" as the DOS form of that time (seconds in steps of two).
inline std::string EvenSeconds(const std::string& text)
{
    // The seconds are at positions 17 and 18, so a shorter text comes back unchanged. "19" becomes
    // "18", matching what DosText prints for the same time, and the zone is dropped.
    if (text.size() < 19)
        return text;
    std::string out = text.substr(0, 19);
    int second = (out[17] - '0') * 10 + (out[18] - '0');
    second = second / 2 * 2;
    out[17] = char('0' + second / 10);
    out[18] = char('0' + second % 10);
    return out;
}

inline std::string Backslashed(std::string name)
{
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

// Tests write files through Write and pass the Win form of the same relative path to the archive
// code; outside tools get the Host form.
class ArchiveWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.emplace();
        root_ = world_->Home();
        // RunTool sets UTC for its child, and this does so for the test process, so both sides
        // read file times alike. tzset makes the C library take up the change.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { world_.reset(); }

    // Host path and drive-C path of a file in the world.
    std::string Host(const std::string& rel) const { return root_ + "/" + rel; }
    // "a/b.txt" becomes "C:\a\b.txt", the file that Host finds under root_.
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
    // A missing file reads as an empty string, so a test that cares about the difference must
    // check for existence itself.
    std::string Read(const std::string& rel) const
    {
        std::ifstream f(Host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    // Optional, so that the world is created in SetUp and destroyed in TearDown rather than with
    // the fixture object.
    std::optional<kvtest::World> world_;
    std::string root_;
};

} // namespace arctest
