// The world of a codec-library test: a private folder with its own HOME and Windows directory,
// the libraries found in the build's program folder, and the binding reset before and after.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "archive/codecbind.h"
#include "platform/win16/module.h"
#include "testworld.h"

namespace codectest {

class LibraryWorld : public ::testing::Test {
 protected:
  // prefix names the test program's folders, so two programs never share one.
  explicit LibraryWorld(const char* prefix) : prefix_(prefix) {}

  void SetUp() override {
    world_.emplace();
    dir_ = world_->Root();
    kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
    ResetCodecBindingForTests();
  }
  void TearDown() override {
    ResetCodecBindingForTests();
    kvwin::SetLibraryFolderForTests("");
    world_.reset();
  }

  std::string prefix_;
  std::optional<kvtest::World> world_;
  std::filesystem::path dir_;
};

}  // namespace codectest
