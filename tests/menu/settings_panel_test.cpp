// The settings panel: seeding, the volumes, the slider and toggle events and
// the sensitivity relay.
#include "menu_fixture.h"
#include "settings/sensitivity.h"
#include "settings/volume_control.h"

namespace {

class SettingsPanel : public test::MenuScene {
 protected:
  engine::Slider& slider(const std::string& name) { return component<engine::Slider>("Canvas/SettingsPanel/" + name); }
  float global_volume() { return world->service<engine::AudioMixer>().global_volume(); }
  float music_volume() { return component<engine::AudioSource>("Music").volume; }
};

TEST_F(SettingsPanel, AnEmptyStorePlaysAtFullVolumeWithTheMusicAtHalf) {
  start();
  EXPECT_FLOAT_EQ(global_volume(), 1.0f);
  EXPECT_FLOAT_EQ(music_volume(), 0.5f);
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
  start([](engine::SettingsStore& s) { s.set_int("FirstTime", 1); });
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

TEST_F(SettingsPanel, TheMouseLookFallsBackToThreeWithoutASensitivity) {
  auto store = engine::SettingsStore::open_in_memory();
  EXPECT_FLOAT_EQ(settings::look_sensitivity(*store), 3.0f);
  store->set_float("Sensitivity", 1.25f);
  EXPECT_FLOAT_EQ(settings::look_sensitivity(*store), 1.25f);
}

}  // namespace
