// The desktop settings: each changes what it should, reads back clamped
// from a hand-edited store, and survives a restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/fixture.h"
#include "front/input.h"
#include "front/window_settings.h"
#include "platform/engine/rendering.h"
#include "platform/engine/settings_store.h"
#include "platform/kit/camera_control.h"
#include "support/profile_on_disk.h"

using namespace front;

namespace {

using SettingsOnDisk = test::ProfileOnDiskTest;

TEST_F(SettingsOnDisk, EverySettingSurvivesARestart) {
  const WindowSettings defaults = WindowSettings::load(*store);
  EXPECT_FLOAT_EQ(defaults.field_of_view, 60);
  EXPECT_FALSE(defaults.invert_look);
  EXPECT_FALSE(defaults.fullscreen);
  EXPECT_EQ(defaults.width, 1280);
  EXPECT_EQ(defaults.height, 720);
  EXPECT_TRUE(defaults.vsync);
  EXPECT_EQ(defaults.frame_rate_cap, 60);
  EXPECT_EQ(defaults.graphics_quality, -1);

  WindowSettings s = defaults;
  s.field_of_view = 85;
  s.invert_look = true;
  s.fullscreen = true;
  s.width = 1920;
  s.height = 1080;
  s.vsync = false;
  s.frame_rate_cap = 144;
  s.graphics_quality = 1;
  s.save(*store);
  restart();
  const WindowSettings back = WindowSettings::load(*store);
  EXPECT_FLOAT_EQ(back.field_of_view, 85);
  EXPECT_TRUE(back.invert_look);
  EXPECT_TRUE(back.fullscreen);
  EXPECT_EQ(back.width, 1920);
  EXPECT_EQ(back.height, 1080);
  EXPECT_FALSE(back.vsync);
  EXPECT_EQ(back.frame_rate_cap, 144);
  EXPECT_EQ(back.graphics_quality, 1);
}

TEST_F(SettingsOnDisk, AHandEditedStoreReadsBackInRange) {
  profile::write(*store, profile::FieldOfView, 500.0f);
  profile::write(*store, profile::ResolutionWidth, 10);
  profile::write(*store, profile::ResolutionHeight, -3);
  profile::write(*store, profile::FrameRateCap, -1);
  profile::write(*store, profile::GraphicsQuality, 42);
  const WindowSettings s = WindowSettings::load(*store);
  EXPECT_FLOAT_EQ(s.field_of_view, WindowSettings::kMaxFieldOfView);
  EXPECT_EQ(s.width, WindowSettings::kMinWidth);
  EXPECT_EQ(s.height, WindowSettings::kMinHeight);
  EXPECT_EQ(s.frame_rate_cap, 0);
  EXPECT_EQ(s.graphics_quality, 5);
}

TEST(WindowSettings, TheFrameRateCapHoldsOnlyWithoutVsync) {
  const struct {
    bool vsync;
    int cap;
    double seconds;
  } cases[] = {{true, 60, 0}, {false, 60, 1.0 / 60}, {false, 0, 0}, {false, 30, 1.0 / 30}};
  for (const auto& c : cases) {
    WindowSettings s;
    s.vsync = c.vsync;
    s.frame_rate_cap = c.cap;
    EXPECT_DOUBLE_EQ(s.min_frame_seconds(), c.seconds) << c.vsync << " " << c.cap;
  }
}

TEST(WindowSettings, ApplyingSetsThePlayersViewTheQualityAndTheKeys) {
  auto world = test::make_world([](engine::World& w, engine::Scene&) {
    auto& camera = w.create_object("Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    camera.add_component<kit::CameraControl>();
  });
  InputDevices input;
  WindowSettings s;
  s.field_of_view = 75;
  s.graphics_quality = 0;
  s.bindings.rebind(Action::reload, SDL_SCANCODE_F, world->prefs());
  s.apply(*world, input);
  EXPECT_FLOAT_EQ(world->find_component<kit::CameraControl>()->normalFov, 75);
  EXPECT_EQ(world->service<engine::Graphics>().quality_level(), 0);
  EXPECT_EQ(input.bindings().key(Action::reload), SDL_SCANCODE_F);

  s.graphics_quality = -1;  // the game's own level stays as it is
  world->service<engine::Graphics>().set_quality_level(4);
  s.apply(*world, input);
  EXPECT_EQ(world->service<engine::Graphics>().quality_level(), 4);
}

}  // namespace
