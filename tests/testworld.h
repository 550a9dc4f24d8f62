// The one test world: before each test, a private folder with its own HOME, XDG folders and
// Windows directory, and every piece of process-wide state of the platform and the foundation
// (and of every later unit that registers a reset) put back to what a fresh process has. So a
// test passes alone, with the rest of its program, and in any order (--gtest_shuffle).
//
// Use it as the fixture's base (class MyTest : public kvtest::WorldTest) or hold a World in a
// fixture of another base. The world is removed after the test; the environment goes back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"

namespace kvtest {

class World {
public:
    // base: the folder the world is made in (a memory file system for tests that sync thousands
    // of times); the system's temporary folder by default.
    explicit World(const std::string& base = "") { Enter(base); }
    ~World() { Leave(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The private folder, the home folder (drive C:) and the Windows directory (host paths).
    const std::string& Root() const { return root_; }
    const std::string& Home() const { return home_; }
    std::string WindowsDirectory() const { return home_ + "/.config/korvane"; }

    // Writes the Windows directory's platform.ini (its [Windows] Version, [Drives] lines and any
    // further text) and builds the host state again from it, with a private mount table.
    void WritePlatformIni(const std::string& text, const std::string& mountInfo = "")
    {
        std::ofstream(WindowsDirectory() + "/platform.ini") << text;
        std::ofstream(root_ + "/mountinfo") << mountInfo;
        ReloadHost();
    }

    // Builds the host state again, with the world's mount table and label folder.
    void ReloadHost(bool xattrs = true)
    {
        kvhost::HostOptions o;
        o.mountInfoPath = root_ + "/mountinfo";
        o.labelDir = root_ + "/labels";
        o.useXattrs = xattrs;
        kvhost::ReloadHostState(o);
    }

    // A file below the world (host path relative to the root), folders made on the way.
    std::string WriteFile(const std::string& relative, const std::string& bytes = "x") const
    {
        const std::filesystem::path p = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

private:
    void Enter(const std::string& base)
    {
        const std::filesystem::path folder =
            base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
        std::string tmpl = (folder / "kvworldXXXXXX").string();
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            ADD_FAILURE() << "no private folder for the test world";
            return;
        }
        root_ = name.data();
        home_ = root_ + "/home";
        // The XDG folders where they are by default, so the Windows directory is on drive C:.
        for (const char* d :
             {"/home/.config/korvane", "/home/.local/share", "/home/.cache", "/tmp", "/labels"})
            std::filesystem::create_directories(root_ + d);
        std::ofstream(root_ + "/mountinfo");
        // A runtime folder of the world's own: the program finds its other copies there, so a test
        // never reaches (or closes) a copy the user is running.
        std::filesystem::create_directories(root_ + "/run");
        std::filesystem::permissions(root_ + "/run", std::filesystem::perms::owner_all);
        SetEnv("XDG_RUNTIME_DIR", root_ + "/run");
        SetEnv("HOME", home_);
        SetEnv("XDG_CONFIG_HOME", home_ + "/.config");
        SetEnv("XDG_DATA_HOME", home_ + "/.local/share");
        SetEnv("XDG_CACHE_HOME", home_ + "/.cache");
        SetEnv("TMPDIR", root_ + "/tmp");
        kvhost::ResetGlobalState();
        ReloadHost();
    }

    void Leave()
    {
        kvhost::ResetGlobalState();
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
        if (!root_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
        }
    }


public:
    // Sets an environment variable for the test; the world puts the old value back.
    void SetEnv(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }

private:
    std::string root_, home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fixture base that builds the world in SetUp and removes it in TearDown.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { world_.emplace(); }
    void TearDown() override { world_.reset(); }
    World& TheWorld() { return *world_; }

    std::optional<World> world_;
};

}  // namespace kvtest
