#pragma once
// Keyboard, mouse and game controller into the engine's input table, by
// the names of kit/controls.h. Keys are read by position (scancodes) through
// the player's bindings: the movement axes from the bound movement keys and
// the arrows, the kit's buttons from their bound keys, weapons from 1 to 9
// and the wheel, look input from mouse motion while the cursor is locked.
// A game controller moves with the left stick, looks with the right one,
// fires with the right trigger and zooms with the left (see input.cpp).
#include <SDL.h>

#include <string_view>
#include <vector>

#include "front/bindings.h"

namespace engine {
class Input;
class World;
}  // namespace engine

namespace front {

// How far one pixel of mouse motion turns the "Mouse X"/"Mouse Y" axes.
inline constexpr float kMousePixelToAxis = 0.1f;

// The button a key holds under `bindings`, or empty for keys the game does
// not read as buttons (the movement keys make axes instead).
std::string_view key_button(SDL_Scancode key, const Bindings& bindings = {});
// The button a controller button holds, or empty.
std::string_view controller_button(SDL_GameControllerButton button);
// How far a full right-stick deflection turns the look axes in one step.
inline constexpr float kStickToAxis = 0.6f;
// The button a mouse button holds, or empty.
std::string_view mouse_button(Uint8 button);

class InputDevices {
 public:
  InputDevices() = default;
  ~InputDevices();
  InputDevices(const InputDevices&) = delete;
  InputDevices& operator=(const InputDevices&) = delete;

  void set_bindings(const Bindings& bindings) { bindings_ = bindings; }
  const Bindings& bindings() const { return bindings_; }
  // Mouse and right stick up look down.
  void set_invert_look(bool invert) { invert_look_ = invert; }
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
  void set_held(SDL_Scancode key, bool down);
  void controller_axis(const SDL_ControllerAxisEvent& e, engine::Input& input);
  // Whether any held movement key moves this way (W and Up both move forward).
  bool moving(int direction) const;

  Bindings bindings_;
  bool invert_look_ = false;
  std::vector<SDL_Scancode> held_keys_;  // movement keys, for the axes
  std::vector<SDL_Scancode> keys_pressed_since_step_;
  std::vector<SDL_Scancode> keys_released_early_;
  std::vector<std::string_view> pressed_since_step_;
  std::vector<std::string_view> released_early_;
  float mouse_dx_ = 0, mouse_dy_ = 0;
  std::vector<std::string_view> wheel_pulses_;  // released after the next step
  // The open controllers and their sticks (-1..1) and trigger states.
  std::vector<SDL_GameController*> controllers_;
  float stick_move_x_ = 0, stick_move_y_ = 0, stick_look_x_ = 0, stick_look_y_ = 0;
  bool trigger_fire_ = false, trigger_zoom_ = false;
};

}  // namespace front
