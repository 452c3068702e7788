#pragma once
// The sensitivity relay: copies its slider's value into "Sensitivity" every
// frame, which the player's mouse look takes when a mission starts.
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace settings {

class sensitivity : public engine::Component {
 public:
  engine::Ref<engine::Slider> _sensitivity;
  float Sens = 0;  // the last value copied from the slider

  static sensitivity& Instance() { return *instance; }

  static void describe(engine::TypeBuilder<sensitivity>& t);

  void on_start() override;
  void on_update() override;
  void on_application_quit() override;

 private:
  static inline engine::Ref<sensitivity> instance;
};

// The look sensitivity a mouse look takes when it starts: "Sensitivity",
// or 3.0 while it has never been written.
float look_sensitivity(const engine::SettingsStore& store);
// Hands that value to the shooter kit's mouse looks of this world (its
// `look_sensitivity` hook).
void install_look_sensitivity(engine::World& world);

}  // namespace settings
