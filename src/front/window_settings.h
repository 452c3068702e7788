#pragma once
// The desktop player's display and control settings, kept in the settings
// store under the keys of profile_keys.h: field of view, invert look,
// full screen, window size, vsync, a frame-rate cap for frames without
// vsync, the graphics quality level and the key bindings. Values out of
// range read back clamped, so a hand-edited store cannot break the window.
#include "front/bindings.h"

namespace engine {
class SettingsStore;
class World;
}  // namespace engine

namespace front {

class InputDevices;
class Window;

struct WindowSettings {
  static constexpr float kMinFieldOfView = 40, kMaxFieldOfView = 100;  // degrees
  static constexpr int kMinWidth = 640, kMinHeight = 360;
  static constexpr int kMaxFrameRateCap = 500;  // frames a second

  float field_of_view = 60;
  bool invert_look = false;
  bool fullscreen = false;
  int width = 1280, height = 720;
  bool vsync = true;
  int frame_rate_cap = 60;    // 0: no cap
  int graphics_quality = -1;  // -1: the engine's default level
  Bindings bindings;

  static WindowSettings load(const engine::SettingsStore& store);
  // Writes every setting but the bindings (they are written as they change).
  void save(engine::SettingsStore& store) const;

  // Seconds a frame should last at least: the cap, when one is set and
  // nothing else holds the frames back, that is when vsync is off or the
  // driver does not wait for it (`vsync_in_effect`, Window tells); else 0.
  double min_frame_seconds(bool vsync_in_effect) const;

  // Puts the settings into effect: the player's camera field of view (its
  // normal, unzoomed view), the quality level, look and keys. The window
  // part (full screen, size, vsync) is Window::apply_display.
  void apply(engine::World& world, InputDevices& input) const;
};

}  // namespace front
