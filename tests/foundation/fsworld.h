// A private world for file-system layer tests: its own home folder, Windows directory, data and
// temporary folders, drive table and reported Windows version, built fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "platform/host/hostpath.h"
#include "testworld.h"

namespace fstest {

// One variant of the layer: the Windows version the platform reports and long names on or off.
struct Mode {
    const char* version;  // platform.ini [Windows] Version
    bool longNames;
    const char* label;
};

inline const Mode kDos{"3.1", false, "Dos"};
inline const Mode kLong{"NT 4.0", true, "LongNames"};
inline const Mode kNtDos{"NT 4.0", false, "NtShortNames"};

inline std::string ModeName(const ::testing::TestParamInfo<Mode>& info) { return info.param.label; }

class World {
public:
    // Extra lines for platform.ini [Drives] ("D=/path"; "{root}" stands for the world's root
    // folder), and the mount table text.
    void Build(const Mode& mode, std::string extraDrives = "", const std::string& mountInfo = "",
               bool xattrs = true)
    {
        world_.emplace();
        root = world_->Root();
        for (size_t at = extraDrives.find("{root}"); at != std::string::npos; at = extraDrives.find("{root}", at))
            extraDrives.replace(at, 6, root);
        home = root + "/home";
        for (const char* d : {"/home", "/config/korvane", "/data", "/tmp", "/d", "/labels"})
            std::filesystem::create_directories(root + d);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        std::ofstream(root + "/config/korvane/platform.ini")
            << "[Windows]\nVersion=" << mode.version << "\n\n[Drives]\nC=" << home << "\nD=" << root
            << "/d\n" << extraDrives;
        // The settings of a user who has been through the first archive command already, so that
        // a test's first archive command goes straight on; a test of that first time sets it to 1.
        std::ofstream(root + "/config/korvane/KALDRITH.INI") << "[Configuration]\nFirstTimeZIP=0\n";
        std::ofstream(root + "/mountinfo") << mountInfo;
        kvhost::HostOptions o;
        o.mountInfoPath = root + "/mountinfo";
        o.labelDir = root + "/labels";
        o.useXattrs = xattrs;
        kvhost::ReloadHostState(o);
        FreeWin32Functions();
        InitCall32();
        BindWin32Functions();
        InitWindowsVersionFlags();
        FsSetLongNameMode(mode.longNames);
        LastFileError = 0;
    }


    // A file with content in the C: drive (host path relative to the home folder).
    void Write(const std::string& rel, const std::string& content = "x")
    {
        const std::filesystem::path p = home + "/" + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    std::string root, home;

private:
    std::optional<kvtest::World> world_;
};

}  // namespace fstest
