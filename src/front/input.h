#pragma once
// Keyboard and mouse into the engine's input table, by the names the shooter
// kit reads: "Horizontal"/"Vertical" from WASD and the arrows, "Mouse X"/
// "Mouse Y" from mouse motion while the cursor is locked, "Fire1"/"Fire2",
// "Reload", "Sprint", "Crouch", "Prone", "LeanLeft", "LeanRight", "Jump",
// "1".."9", "escape", and "NextWeapon"/"PrevWeapon" from the wheel.
#include <SDL.h>

#include <string_view>
#include <vector>

namespace engine {
class Input;
class World;
}  // namespace engine

namespace front {

// How far one pixel of mouse motion turns the "Mouse X"/"Mouse Y" axes.
inline constexpr float kMousePixelToAxis = 0.1f;

// The button a key holds, or empty for keys the game does not read.
std::string_view key_button(SDL_Keycode key);
// The button a mouse button holds, or empty.
std::string_view mouse_button(Uint8 button);

class InputDevices {
 public:
  // Feeds one window event to the input table. `keyboard_free` and
  // `mouse_free` are false while the in-game console takes those devices.
  void handle(const SDL_Event& event, engine::World& world, bool keyboard_free, bool mouse_free);

  // Around every world step: axes are written before it; motion and wheel
  // clicks, seen by that step, are gone after it.
  void before_step(engine::World& world);
  void after_step(engine::World& world);

  // The window lost focus: nothing stays held.
  void release_all(engine::World& world);

 private:
  // A tap shorter than the time between two world steps still holds its
  // button (or movement key) for one step: the game reads held states.
  void press(engine::Input& input, std::string_view name);
  void release(engine::Input& input, std::string_view name);
  void set_held(SDL_Keycode key, bool down);
  // Whether any held movement key moves this way (W and Up both move forward).
  bool moving(int direction) const;

  std::vector<SDL_Keycode> held_keys_;  // movement keys, for the axes
  std::vector<SDL_Keycode> keys_pressed_since_step_;
  std::vector<SDL_Keycode> keys_released_early_;
  std::vector<std::string_view> pressed_since_step_;
  std::vector<std::string_view> released_early_;
  float mouse_dx_ = 0, mouse_dy_ = 0;
  std::vector<std::string_view> wheel_pulses_;  // released after the next step
};

}  // namespace front
