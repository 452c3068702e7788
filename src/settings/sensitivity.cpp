#include "settings/sensitivity.h"

#include "platform/kit/kit_hooks.h"
#include "platform/kit/mouse_look.h"
#include "profile/profile_keys.h"
#include "settings/volume_control.h"

namespace settings {

void sensitivity::describe(engine::TypeBuilder<sensitivity>& t) {
  t.instance(&instance).field("_sensitivity", &sensitivity::_sensitivity).field("Sens", &sensitivity::Sens);
}

void sensitivity::on_start() {
  instance = this;
  // The settings component may not have filled its slider yet; then this
  // copies the scene's value (the two starts run in no fixed order).
  _sensitivity->set_value(VolumeControl::Instance().sensitivitySlider->value());
}

void sensitivity::on_update() {
  // Written every frame, changed or not; only the explicit saves flush it.
  Sens = _sensitivity->value();
  profile::write(prefs(), profile::Sensitivity, Sens);
}

void sensitivity::on_application_quit() {
  auto& store = prefs();
  profile::write(store, profile::Sensitivity, Sens);
  store.save();
}

float look_sensitivity(const engine::SettingsStore& store) { return profile::read(store, profile::Sensitivity); }

void install_look_sensitivity(engine::World& world) {
  world.service<kit::KitHooks>().look_sensitivity = [](kit::MouseLook& look) { return look_sensitivity(look.prefs()); };
}

}  // namespace settings
