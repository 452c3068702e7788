// The world's settings store: writes of a frame reach the disk at its end.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"

using namespace engine;

TEST(WorldStore, WritesOfAFrameAreOnDiskAtItsEnd) {
  auto dir = std::filesystem::temp_directory_path() / ("longshot-world-store-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    WorldOptions options;
    options.profile_dir = dir;
    World world(options);
    world.prefs().set_int("Cash", 25);
    world.step();
    // Another reader of the same file sees the frame's write.
    auto reader = SettingsStore::open(dir / std::string(settings_file_name), {});
    EXPECT_EQ(reader->get_int("Cash"), 25);
  }
  std::filesystem::remove_all(dir);
}
