/*
 * Carries the player's settings between the settings store and the running game. load() reads the
 * stored values and brings them into range, save() writes them back, and apply() hands them to the
 * input devices, the graphics service and the main camera. A changed field reaches the game only
 * when apply() is called again.
 */
#include "front/window_settings.h"

#include <algorithm>
#include <cmath>

#include "front/input.h"
#include "platform/engine/rendering.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/world.h"
#include "platform/kit/camera_control.h"
#include "profile/profile_keys.h"

namespace front {

WindowSettings WindowSettings::load(const engine::SettingsStore& store) {
  namespace p = profile;
  WindowSettings s;
  const float fov = p::read(store, p::FieldOfView);
  // std::clamp would pass NaN through, so NaN and the infinities take the default instead.
  s.field_of_view = std::isfinite(fov) ? std::clamp(fov, kMinFieldOfView, kMaxFieldOfView) : p::FieldOfView.missing;
  // Only an exact 1 turns on invert look or full screen, while vsync is off only at 0: a stored 2
  // leaves the first two off and vsync on.
  s.invert_look = p::read(store, p::InvertLook) == 1;
  s.fullscreen = p::read(store, p::Fullscreen) == 1;
  s.width = std::max(kMinWidth, p::read(store, p::ResolutionWidth));
  s.height = std::max(kMinHeight, p::read(store, p::ResolutionHeight));
  s.vsync = p::read(store, p::VSync) != 0;
  s.frame_rate_cap = std::clamp(p::read(store, p::FrameRateCap), 0, kMaxFrameRateCap);
  const int quality = p::read(store, p::GraphicsQuality);
  const int top = static_cast<int>(engine::Graphics::kQualityNames.size()) - 1;
  // Every negative level becomes -1, and one past the last name becomes the last: with six names,
  // 9 becomes 5.
  s.graphics_quality = quality < 0 ? -1 : std::min(quality, top);
  s.bindings = Bindings::load(store);
  return s;
}

void WindowSettings::save(engine::SettingsStore& store) const {
  namespace p = profile;
  p::write(store, p::FieldOfView, field_of_view);
  p::write(store, p::InvertLook, invert_look ? 1 : 0);
  p::write(store, p::Fullscreen, fullscreen ? 1 : 0);
  p::write(store, p::ResolutionWidth, width);
  p::write(store, p::ResolutionHeight, height);
  p::write(store, p::VSync, vsync ? 1 : 0);
  p::write(store, p::FrameRateCap, frame_rate_cap);
  p::write(store, p::GraphicsQuality, graphics_quality);
}

double WindowSettings::min_frame_seconds(bool vsync_in_effect) const {
  // A cap of 50 gives 0.02 seconds. Testing for a cap above 0 first also keeps the division away
  // from zero.
  return !(vsync && vsync_in_effect) && frame_rate_cap > 0 ? 1.0 / frame_rate_cap : 0.0;
}

void WindowSettings::apply(engine::World& world, InputDevices& input) const {
  input.set_bindings(bindings);
  input.set_invert_look(invert_look);
  if (graphics_quality >= 0) {
    engine::Graphics& graphics = world.service<engine::Graphics>();
    if (graphics.quality_level() != graphics_quality) graphics.set_quality_level(graphics_quality);
  }
  // Without a camera control on the main camera, the field of view is skipped and the other
  // settings still hold.
  if (kit::CameraControl* view = kit::CameraControl::of_main_camera(world)) view->normalFov = field_of_view;
}

}  // namespace front
