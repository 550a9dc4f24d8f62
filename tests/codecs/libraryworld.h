// The world of a codec-library test: a private folder with its own HOME and Windows directory,
// the libraries found in the build's program folder, and the binding reset before and after.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/codecbind.h"
#include "platform/win16/module.h"

namespace codectest {

class LibraryWorld : public ::testing::Test {
 protected:
  // prefix names the test program's folders, so two programs never share one.
  explicit LibraryWorld(const char* prefix) : prefix_(prefix) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "home");
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "home" / ".config").c_str(), 1);
    kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
    ResetCodecBindingForTests();
  }
  void TearDown() override {
    ResetCodecBindingForTests();
    kvwin::SetLibraryFolderForTests("");
    std::filesystem::remove_all(dir_);
  }

  std::string prefix_;
  std::filesystem::path dir_;
};

}  // namespace codectest
