// A private world for the tests of texts, settings and the command list: a temporary home (drive
// C:) and Windows directory per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TextsWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvtextsXXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Writes bytes to a file below the home folder and answers its Windows name (C:\...).
    std::string WriteFile(const std::string& relative, const std::string& bytes)
    {
        const std::filesystem::path host = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
        std::string windows = "C:\\" + relative;
        for (char& c : windows)
            if (c == '/')
                c = '\\';
        return windows;
    }

    std::string root_;
};
