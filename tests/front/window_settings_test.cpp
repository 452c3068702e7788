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

// A world with the player's camera in it.
std::unique_ptr<engine::World> camera_world() {
  // The camera control sits beside the engine camera because the field-of-view case reads
  // normalFov from it once the settings are applied.
  return test::make_world([](engine::World& w, engine::Scene&) {
    auto& camera = w.create_object("Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    camera.add_component<kit::CameraControl>();
  });
}

// What a setting read back after a restart is put into: the player's
// camera, the graphics, the input devices. Full screen, size and vsync go
// to the window (tests/front/window checks them on a real one).
struct Applied {
  // These are references to locals of the test loop, so an Applied is good for the one check call
  // it is built for and must not be kept.
  const WindowSettings& back;
  engine::World& world;
  InputDevices& input;
};

// The defaults are checked first, because each case below changes one or two settings away from
// them. A check sees values that went through save, the restart and a new load, then through apply
// into a world and input devices made after the restart. A setting that changes in memory but is
// not stored, or is stored but not applied, therefore fails its own case.
TEST_F(SettingsOnDisk, EachSettingChangesWhatItShouldAndSurvivesARestart) {
  const WindowSettings defaults = WindowSettings::load(*store);
  EXPECT_FLOAT_EQ(defaults.field_of_view, 60);
  EXPECT_FALSE(defaults.invert_look);
  EXPECT_FALSE(defaults.fullscreen);
  EXPECT_EQ(defaults.width, 1280);
  EXPECT_EQ(defaults.height, 720);
  EXPECT_TRUE(defaults.vsync);
  EXPECT_EQ(defaults.frame_rate_cap, 60);
  // -1 stands for no choice of quality; applying it leaves the graphics level alone, as the last
  // test in this file shows.
  EXPECT_EQ(defaults.graphics_quality, -1);

  struct Case {
    const char* setting;
    // The store is passed along with the settings because a key rebinding is written through it
    // directly. The lambdas capture nothing, which is what lets them convert to plain function
    // pointers.
    void (*change)(WindowSettings&, engine::SettingsStore&);
    void (*check)(const Applied&);
  };
  const Case cases[] = {
      {"field of view", [](WindowSettings& s, engine::SettingsStore&) { s.field_of_view = 85; },
       [](const Applied& a) {
         EXPECT_FLOAT_EQ(a.back.field_of_view, 85);
         EXPECT_FLOAT_EQ(a.world.find_component<kit::CameraControl>()->normalFov, 85);
       }},
      {"invert look", [](WindowSettings& s, engine::SettingsStore&) { s.invert_look = true; },
       [](const Applied& a) {
         EXPECT_TRUE(a.back.invert_look);
         // The steps follow one input frame: the event is handed over, before_step turns it into
         // axis values, the axis is read, and after_step closes the frame. Reading the axis
         // outside that pair would not test the motion.
         a.world.app().cursor_locked = true;
         SDL_Event up{};
         up.type = SDL_MOUSEMOTION;
         // SDL counts y downwards, so -10 is the mouse moving up. With the look inverted, that
         // must come out as a negative Mouse Y.
         up.motion.yrel = -10;
         a.input.handle(up, a.world, true, true);
         a.input.before_step(a.world);
         EXPECT_LT(a.world.input().get_axis("Mouse Y"), 0) << "mouse up looks down";
         a.input.after_step(a.world);
       }},
      {"graphics quality", [](WindowSettings& s, engine::SettingsStore&) { s.graphics_quality = 1; },
       [](const Applied& a) {
         EXPECT_EQ(a.back.graphics_quality, 1);
         EXPECT_EQ(a.world.service<engine::Graphics>().quality_level(), 1);
       }},
      {"key rebinding",
       [](WindowSettings& s, engine::SettingsStore& store) {
         s.bindings.rebind(Action::reload, SDL_SCANCODE_F, store);
       },
       [](const Applied& a) {
         EXPECT_EQ(a.back.bindings.key(Action::reload), SDL_SCANCODE_F);
         // Both directions matter: F now gives Reload, and R, no longer bound, gives an empty name
         // rather than keeping a second binding.
         EXPECT_EQ(key_button(SDL_SCANCODE_F, a.input.bindings()), "Reload");
         EXPECT_EQ(key_button(SDL_SCANCODE_R, a.input.bindings()), "");
       }},
      {"vsync off: the cap holds", [](WindowSettings& s, engine::SettingsStore&) { s.vsync = false; },
       [](const Applied& a) {
         EXPECT_FALSE(a.back.vsync);
         // The argument says vsync is in effect, yet the setting is off, so the default cap of 60
         // still asks for 1/60 s per frame.
         EXPECT_DOUBLE_EQ(a.back.min_frame_seconds(true), 1.0 / 60);
       }},
      {"frame-rate cap",
       [](WindowSettings& s, engine::SettingsStore&) {
         // Vsync has to go off as well. With it on and in effect the minimum frame time would be
         // 0, and the cap of 144 would not show.
         s.vsync = false;
         s.frame_rate_cap = 144;
       },
       [](const Applied& a) {
         EXPECT_EQ(a.back.frame_rate_cap, 144);
         EXPECT_DOUBLE_EQ(a.back.min_frame_seconds(true), 1.0 / 144);
       }},
      {"full screen", [](WindowSettings& s, engine::SettingsStore&) { s.fullscreen = true; },
       [](const Applied& a) { EXPECT_TRUE(a.back.fullscreen); }},
      {"resolution",
       [](WindowSettings& s, engine::SettingsStore&) {
         s.width = 1920;
         s.height = 1080;
       },
       [](const Applied& a) {
         EXPECT_EQ(a.back.width, 1920);
         EXPECT_EQ(a.back.height, 1080);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // Emptying the store keeps one case's values out of the next, so the load below starts from
    // the defaults again.
    store->delete_all();
    WindowSettings s = WindowSettings::load(*store);
    c.change(s, *store);
    s.save(*store);
    restart();
    const WindowSettings back = WindowSettings::load(*store);
    // World and devices are new in each pass, so what the check finds in them was put there by
    // apply and not left by an earlier case.
    auto world = camera_world();
    InputDevices input;
    back.apply(*world, input);
    c.check({back, *world, input});
  }
}

// Out-of-range values are pulled to the nearest limit, not replaced by the defaults: a width of 10
// becomes the minimum width, not 1280, and a quality of 42 becomes 5, not -1.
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
  // A negative cap becomes 0, which means no cap at all.
  EXPECT_EQ(s.frame_rate_cap, 0);
  EXPECT_EQ(s.graphics_quality, 5);
}

// The wait is 0 when vsync is both wanted and in effect. In the other rows it is 1 / cap, or 0 for
// a cap of 0, which must not be divided by.
TEST(WindowSettings, TheFrameRateCapHoldsUnlessTheDisplayWaitsForVsync) {
  const struct {
    bool vsync, vsync_in_effect;
    int cap;
    double seconds;
  } cases[] = {
      {true, true, 60, 0},  // the display holds the frames
      {false, true, 60, 1.0 / 60},  // vsync off: the cap does
      {false, true, 30, 1.0 / 30},  // another cap
      {false, true, 0, 0},  // no cap
      {true, false, 60, 1.0 / 60},  // a driver without vsync: the cap holds instead
  };
  for (const auto& c : cases) {
    WindowSettings s;
    s.vsync = c.vsync;
    s.frame_rate_cap = c.cap;
    EXPECT_DOUBLE_EQ(s.min_frame_seconds(c.vsync_in_effect), c.seconds)
        << "vsync " << c.vsync << " in effect " << c.vsync_in_effect << " cap " << c.cap;
  }
}

TEST(WindowSettings, TheGameDefaultQualityLeavesTheLevelAsItIs) {
  auto world = camera_world();
  InputDevices input;
  // The level is set before applying, so a quality of -1 that was clamped or passed on as a level
  // would show up as something other than 4.
  world->service<engine::Graphics>().set_quality_level(4);
  WindowSettings s;
  s.graphics_quality = -1;
  s.apply(*world, input);
  EXPECT_EQ(world->service<engine::Graphics>().quality_level(), 4);
}

}  // namespace
