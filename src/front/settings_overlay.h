#pragma once
// The desktop settings, shown beside the menu's settings panel while that
// panel is shown: invert look, field of view, full screen, resolution,
// vsync and the frame-rate cap, graphics quality and the key bindings. Every
// change goes straight to the settings store (WindowSettings), which the
// window reads each frame. Binding a key takes the next key pressed; Escape
// cancels, and a fixed key is refused with a note.
#include <SDL.h>

#include <optional>
#include <string>

#include "front/bindings.h"

namespace engine {
class World;
}

namespace front {

// The menu's settings panel, by its path in the menu scene.
inline constexpr const char* kSettingsPanelPath = "Canvas/SettingsPanel";

class SettingsOverlay {
 public:
  // True when the event was taken (the key for a binding being made).
  bool handle(const SDL_Event& event, engine::World& world);
  static constexpr float kWidth = 380;  // window points
  // Draws the window while the settings panel is shown; call inside an
  // ImGui frame. `x`, `y`: its top-left corner in window points; it
  // scrolls when `height` does not hold it all.
  void draw(engine::World& world, float x, float y, float height);

  bool binding() const { return binding_.has_value(); }

 private:
  std::optional<Action> binding_;
  std::string note_;
};

}  // namespace front
