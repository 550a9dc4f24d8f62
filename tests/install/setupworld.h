// The world of the setup program's tests: a private home (drive C:) with long names, fixtures
// written there and ZIP archives made by zip from them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "testworld.h"
#include "toolrun.h"

namespace setuptest {

inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string ReadAll(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class World : public ::testing::Test {
public:
    // The world's default drive table: C: is the home folder, so the Windows directory is
    // C:\.config\korvane. Long names, as on Windows NT.
    void SetUp() override
    {
        world.emplace();
        fs.root = world->Root();
        fs.home = world->Home();
        FreeWin32Functions();
        InitCall32();
        BindWin32Functions();
        InitWindowsVersionFlags();
        FsSetLongNameMode(true);
        LastFileError = 0;
    }
    void TearDown() override { world.reset(); }

    // A host path below the home folder, and the same as a Windows path on C:.
    std::string H(const std::string& rel) const { return fs.home + "/" + rel; }
    static std::string C(std::string rel)
    {
        for (char& c : rel)
            if (c == '/')
                c = '\\';
        return "C:\\" + rel;
    }
    void Write(const std::string& rel, const std::string& content)
    {
        const std::filesystem::path p = H(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    // Runs zip in the folder rel with the given arguments (the test's own text); the status.
    int Zip(const std::string& rel, const std::string& args, const std::string& stdinText = "")
    {
        std::string cmd = "cd " + Quote(H(rel)) + " && ";
        if (!stdinText.empty()) {
            const std::string in = fs.root + "/zipstdin.txt";
            std::ofstream(in, std::ios::binary) << stdinText;
            cmd += "zip -q " + args + " < " + Quote(in);
        } else {
            cmd += "zip -q " + args + " < /dev/null";
        }
        int status = 0;
        kvtest::ToolOutput(cmd + " 2>&1", &status);
        return status;
    }

    struct Folders {
        std::string root, home;
    } fs;
    std::optional<kvtest::World> world;
};

}  // namespace setuptest
