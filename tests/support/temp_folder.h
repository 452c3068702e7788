#pragma once
// A test with a fresh folder of its own under the system's temporary folder,
// made before the test and removed with everything in it afterwards, so runs
// never see each other's files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace test {

class TempFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "longshot-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

}  // namespace test
