// A private world for the tests of texts, settings and the command list: the test world's home
// (drive C:) and Windows directory, and every global state reset, per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testworld.h"

class TextsWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.emplace();
        root_ = world_->Home();
    }
    void TearDown() override { world_.reset(); }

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

    std::optional<kvtest::World> world_;
    std::string root_;  // the home folder
};
