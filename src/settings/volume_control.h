#pragma once
// The settings panel's component: fills the music, sound and sensitivity
// sliders and the auto-fire toggle from the settings store, applies the
// volumes, and writes every change back.
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace settings {

class VolumeControl : public engine::Component {
 public:
  engine::Ref<engine::Slider> musicSlider;
  engine::Ref<engine::Slider> soundSlider;  // the global volume of everything the game plays
  engine::Ref<engine::Slider> sensitivitySlider;
  engine::Ref<engine::Toggle> autoFireCheck;

  static VolumeControl& Instance() { return *instance; }

  static void describe(engine::TypeBuilder<VolumeControl>& t);

  // Seeds missing keys, fills the sliders and applies the volumes.
  void StartUpSettings();
  // Value-change events of the sliders: 1 sound, 2 music, 3 sensitivity.
  void SettingPanel(int btn);
  // Value-change event of the auto-fire toggle.
  void AutofireFunction();

  void on_create() override;
  void on_start() override;
  // Saves the settings store; the menu's Exit calls it directly too.
  void on_application_quit() override;

 private:
  static inline engine::Ref<VolumeControl> instance;
  engine::Ref<engine::AudioSource> audioSource;  // the music source on this object
};

}  // namespace settings
