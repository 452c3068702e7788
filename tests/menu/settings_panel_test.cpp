// The settings panel: seeding, the volumes, the slider and toggle events and
// the sensitivity relay.
#include <optional>

#include "menu_fixture.h"
#include "platform/kit/mouse_look.h"
#include "settings/sensitivity.h"
#include "settings/volume_control.h"

namespace {

class SettingsPanel : public test::MenuScene {
 protected:
  engine::Slider& slider(const std::string& name) { return component<engine::Slider>("Canvas/SettingsPanel/" + name); }
  float global_volume() { return world->service<engine::AudioMixer>().global_volume(); }
  float music_volume() { return component<engine::AudioSource>("Music").volume; }
};

// What a stored profile gives once the menu has started: the music source's
// volume, the global volume, the three sliders and "Sensitivity". Values
// equal to a slider's scene value (music 0, sensitivity 0.5) raise no change
// event, so only the start-up itself can apply them.
TEST_F(SettingsPanel, AStoredProfileIsAppliedWhenTheMenuStarts) {
  struct Case {
    const char* name;
    std::optional<float> music, sound, sensitivity;  // stored; nothing = missing
    float music_volume, global_volume, sensitivity_slider;
  };
  const Case cases[] = {
      {"empty store: seeded", {}, {}, {}, 0.5f, 1.0f, 0.5f},
      {"muted music (the slider's own value)", 0.0f, 0.8f, 1.5f, 0.0f, 0.8f, 1.5f},
      {"everything off", 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f},
      {"saved values", 0.3f, 0.6f, 2.5f, 0.3f, 0.6f, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start([&](engine::SettingsStore& s) {
      if (c.music) s.set_int("FirstTime", 1);  // keeps the first-launch block off the sensitivity slider
      if (c.music) s.set_float("music", *c.music);
      if (c.sound) s.set_float("sound", *c.sound);
      if (c.sensitivity) s.set_float("sensitivity", *c.sensitivity);
    });
    EXPECT_FLOAT_EQ(music_volume(), c.music_volume);
    EXPECT_FLOAT_EQ(global_volume(), c.global_volume);
    EXPECT_FLOAT_EQ(slider("MusicSlider").value(), c.music_volume);
    EXPECT_FLOAT_EQ(slider("SoundSlider").value(), c.global_volume);
    EXPECT_FLOAT_EQ(slider("SensitivitySlider").value(), c.sensitivity_slider);
    EXPECT_FLOAT_EQ(prefs().get_float("Sensitivity"), c.sensitivity_slider);
  }
}

TEST_F(SettingsPanel, MusicPresentButSoundMissingSilencesTheGame) {
  start([](engine::SettingsStore& s) {
    s.set_int("FirstTime", 1);
    s.set_float("music", 0.3f);
  });
  EXPECT_FLOAT_EQ(global_volume(), 0.0f);
  // Panel numbers other than 1 to 3 leave the volume alone.
  slider("SoundSlider").set_value_without_notify(0.7f);
  for (int btn : {0, 4, -1}) settings::VolumeControl::Instance().SettingPanel(btn);
  EXPECT_FLOAT_EQ(global_volume(), 0.0f);
  settings::VolumeControl::Instance().SettingPanel(1);
  EXPECT_FLOAT_EQ(global_volume(), 0.7f);
}

TEST_F(SettingsPanel, SlidersAndToggleWriteTheirKeys) {
  start(reward_claimed);
  click("Canvas/MainMenu/SettingsButton");
  slider("SoundSlider").set_value(0.25f);
  EXPECT_FLOAT_EQ(prefs().get_float("sound"), 0.25f);
  EXPECT_FLOAT_EQ(global_volume(), 0.25f);
  slider("MusicSlider").set_value(0.75f);
  EXPECT_FLOAT_EQ(prefs().get_float("music"), 0.75f);
  EXPECT_FLOAT_EQ(music_volume(), 0.75f);
  slider("SensitivitySlider").set_value(2.0f);
  EXPECT_FLOAT_EQ(prefs().get_float("sensitivity"), 2.0f);
  world->step();
  EXPECT_FLOAT_EQ(prefs().get_float("Sensitivity"), 2.0f);
  auto& toggle = component<engine::Toggle>("Canvas/SettingsPanel/AutoFireToggle");
  const bool was_on = toggle.is_on();
  toggle.click();
  EXPECT_EQ(prefs().get_int("AutoFire"), was_on ? 0 : 1);
  toggle.click();
  EXPECT_EQ(prefs().get_int("AutoFire"), was_on ? 1 : 0);
}

// The game hands "Sensitivity" (3.0 while missing) to every mouse look of
// the shooter kit as it starts.
TEST(LookSensitivity, TheMouseLookTakesTheStoredSensitivityOrThree) {
  struct Case {
    const char* name;
    std::optional<float> stored;
    float expected;
  };
  for (const Case& c : {Case{"missing", std::nullopt, 3.0f}, Case{"stored", 1.25f, 1.25f}}) {
    SCOPED_TRACE(c.name);
    engine::World world;
    world.log().set_echo(false);
    content::install(world);
    if (c.stored) world.prefs().set_float("Sensitivity", *c.stored);
    auto& look = world.create_object("Eye").add_component<kit::MouseLook>();
    look.sensitivityAmt = 9;
    world.step();
    EXPECT_FLOAT_EQ(look.sensitivityAmt, c.expected);
    EXPECT_FLOAT_EQ(kit::MouseLook::sensitivity, c.expected);
  }
}

}  // namespace
