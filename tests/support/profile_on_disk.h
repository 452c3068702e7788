#pragma once
// A test with a settings store on disk that it can close and open again, as
// a restart of the game does; the file is removed when the test ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/settings_store.h"

namespace test {

class ProfileOnDiskTest : public ::testing::Test {
 protected:
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("longshot_profile_on_disk_" + std::to_string(::getpid()) + ".db");
  std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::open(file, {});

  // Saves, closes and opens the store again.
  void restart() {
    ASSERT_TRUE(store->save());
    store.reset();
    store = engine::SettingsStore::open(file, {});
  }
  void TearDown() override {
    store.reset();
    std::filesystem::remove(file);
  }
};

}  // namespace test
