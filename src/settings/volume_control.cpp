#include "settings/volume_control.h"

#include "profile/profile_keys.h"

namespace settings {

void VolumeControl::describe(engine::TypeBuilder<VolumeControl>& t) {
  t.instance(&instance)
      .field("musicSlider", &VolumeControl::musicSlider)
      .field("soundSlider", &VolumeControl::soundSlider)
      .field("sensitivitySlider", &VolumeControl::sensitivitySlider)
      .field("autoFireCheck", &VolumeControl::autoFireCheck)
      .optional_field("audioSource", &VolumeControl::audioSource);  // looked up at start, not set by the scene
  t.method("StartUpSettings", &VolumeControl::StartUpSettings)
      .method("SettingPanel", &VolumeControl::SettingPanel)
      .method("AutofireFunction", &VolumeControl::AutofireFunction);
}

void VolumeControl::on_create() { instance = this; }

void VolumeControl::on_start() {
  autoFireCheck->set_is_on(profile::read(prefs(), profile::AutoFire) == 1);
  audioSource = get_component<engine::AudioSource>();
  StartUpSettings();
}

void VolumeControl::StartUpSettings() {
  auto& store = prefs();
  // The test is on "music" alone: a store with "music" but no "sound" is
  // left as it is.
  if (!profile::present(store, profile::music)) {
    profile::write(store, profile::music, profile::kSeedMusic);
    profile::write(store, profile::sound, profile::kSeedSound);
    profile::write(store, profile::sensitivity, profile::kSeedSensitivity);
  }
  const float music = profile::read(store, profile::music);
  const float sound = profile::read(store, profile::sound);
  const float sensitivity = profile::read(store, profile::sensitivity);
  // Each fill raises the control's value-change event, which writes the
  // same value back.
  soundSlider->set_value(sound);
  world().service<engine::AudioMixer>().set_global_volume(sound);
  musicSlider->set_value(music);
  audioSource->volume = music;
  sensitivitySlider->set_value(sensitivity);
}

void VolumeControl::SettingPanel(int btn) {
  auto& store = prefs();
  switch (btn) {
    case 1:
      profile::write(store, profile::sound, soundSlider->value());
      world().service<engine::AudioMixer>().set_global_volume(soundSlider->value());
      break;
    case 2:
      profile::write(store, profile::music, musicSlider->value());
      audioSource->volume = musicSlider->value();
      break;
    case 3:
      // The mouse look takes "Sensitivity", which the relay writes.
      profile::write(store, profile::sensitivity, sensitivitySlider->value());
      break;
    default:
      break;
  }
}

void VolumeControl::AutofireFunction() { profile::write(prefs(), profile::AutoFire, autoFireCheck->is_on() ? 1 : 0); }

void VolumeControl::on_application_quit() { prefs().save(); }

}  // namespace settings
