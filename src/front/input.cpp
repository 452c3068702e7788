/*
 * Turns SDL events into held buttons and axis values in the engine's input table. handle() passes
 * button presses on as events arrive, while movement keys, mouse motion and stick positions are
 * stored until before_step() writes them as axes. after_step() then clears the motion that
 * belonged to that step and delivers the releases that press(), release() and set_held() have put
 * off. This depends on before_step() and after_step() enclosing every world step.
 */
#include "front/input.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/world.h"
#include "platform/kit/controls.h"

namespace front {

namespace {

// Movement keys do not become buttons; they make the two movement axes.
enum class Move { none, left, right, forward, back };

Move movement(SDL_Scancode key, const Bindings& bindings) {
  switch (key) {  // the arrows always move, whatever is bound
    case SDL_SCANCODE_LEFT: return Move::left;
    case SDL_SCANCODE_RIGHT: return Move::right;
    case SDL_SCANCODE_UP: return Move::forward;
    case SDL_SCANCODE_DOWN: return Move::back;
    default: break;
  }
  // An unbound key is read as Action::jump only to reach the default branch; any action that makes
  // no movement would serve as well.
  switch (bindings.action_at(key).value_or(Action::jump)) {
    case Action::left: return Move::left;
    case Action::right: return Move::right;
    case Action::forward: return Move::forward;
    case Action::back: return Move::back;
    default: return Move::none;
  }
}

// Sticks inside this much of their travel count as centred.
constexpr float kStickDeadZone = 0.2f;
// A trigger pulled past this much of its travel holds its button.
constexpr float kTriggerPull = 0.5f;

// The clamp is for -32768, which divides to just below -1. A raw 6000 gives about 0.18 and counts
// as 0; 8000 gives about 0.24 and passes unscaled, so the value jumps from 0 to 0.2 at the edge of
// the dead zone.
float stick_value(Sint16 raw) {
  const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  return std::fabs(v) < kStickDeadZone ? 0.0f : v;
}

}  // namespace

// The digits and Escape are tested before the bindings, so an action bound to one of them does not
// change the name returned here. SDL_SCANCODE_3 gives slot index 2; the 0 key falls through to the
// bindings. handle() asks movement() first, so a movement key does not get this far.
std::string_view key_button(SDL_Scancode key, const Bindings& bindings) {
  using namespace kit::controls;
  // Scancodes run 1, 2, ... 9, 0 along the top row.
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) return kWeaponSlots[static_cast<size_t>(key - SDL_SCANCODE_1)];
  if (key == SDL_SCANCODE_ESCAPE) return kBack;
  if (const auto action = bindings.action_at(key)) return info(*action).button;
  return {};
}

// The triggers have no case here because SDL reports them as axes; controller_axis() turns them
// into buttons.
std::string_view controller_button(SDL_GameControllerButton button) {
  using namespace kit::controls;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return kJump;
    case SDL_CONTROLLER_BUTTON_B: return kCrouch;
    case SDL_CONTROLLER_BUTTON_X: return kReload;
    case SDL_CONTROLLER_BUTTON_Y: return kProne;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return kLeanLeft;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return kLeanRight;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return kSprint;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kPrevWeapon;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kNextWeapon;
    case SDL_CONTROLLER_BUTTON_START: return kBack;
    default: return {};
  }
}

InputDevices::~InputDevices() {
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
}

std::string_view mouse_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kit::controls::kFire;
    case SDL_BUTTON_RIGHT: return kit::controls::kZoom;
    default: return {};
  }
}

// The two flags hold back key and mouse presses, motion and the wheel. Releases and controller
// events pass whatever the flags say.
void InputDevices::handle(const SDL_Event& event, engine::World& world, bool keyboard_free, bool mouse_free) {
  engine::Input& input = world.input();
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat arrives as further SDL_KEYDOWN events. Let through, a repeat would count as a
      // new press in this step and put off a release that should take effect at once.
      const bool down = event.type == SDL_KEYDOWN;
      // Key releases always reach the game, so nothing sticks when the
      // console opens while a key is held.
      if (down && (!keyboard_free || event.key.repeat)) return;
      const SDL_Scancode key = event.key.keysym.scancode;
      // Movement keys are stored by scancode because several can drive one direction: with two
      // forward keys held, letting go of one must not stop the player.
      if (const Move m = movement(key, bindings_); m != Move::none) {
        set_held(key, down);
      } else if (const std::string_view name = key_button(key, bindings_); !name.empty()) {
        down ? press(input, name) : release(input, name);
      }
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (down && !mouse_free) return;
      if (const std::string_view name = mouse_button(event.button.button); !name.empty())
        down ? press(input, name) : release(input, name);
      return;
    }
    case SDL_MOUSEMOTION:
      // Several motion events can arrive between two steps, so they are summed; after_step() sets
      // the sum back to zero.
      if (world.app().cursor_locked && mouse_free) {
        mouse_dx_ += static_cast<float>(event.motion.xrel);
        mouse_dy_ += static_cast<float>(event.motion.yrel);
      }
      return;
    case SDL_MOUSEWHEEL: {
      if (!mouse_free || event.wheel.y == 0) return;
      // A flipped wheel reports y with the opposite sign, so it is turned back before the
      // direction is chosen.
      const int y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      const std::string_view name = y > 0 ? kit::controls::kNextWeapon : kit::controls::kPrevWeapon;
      // The wheel sends no release event. The button is pressed directly, without press(), and
      // queued for after_step() to release.
      input.press(name);
      wheel_pulses_.push_back(name);
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) controllers_.push_back(c);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      std::erase_if(controllers_, [&](SDL_GameController* c) {
        // SDL gives a device index when a controller is added but an instance id when it is
        // removed, so the id is asked of each open handle.
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != event.cdevice.which) return false;
        SDL_GameControllerClose(c);
        return true;
      });
      // before_step() would otherwise go on writing the last deflection. The stick values are
      // shared by all controllers, so removing one centres them until another sends an axis event.
      stick_move_x_ = stick_move_y_ = stick_look_x_ = stick_look_y_ = 0;
      // Only a trigger known to be pulled lets go of its button, so unplugging an idle controller
      // leaves a fire button held by the mouse alone.
      if (trigger_fire_) release(input, kit::controls::kFire);
      if (trigger_zoom_) release(input, kit::controls::kZoom);
      trigger_fire_ = trigger_zoom_ = false;
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
      if (const std::string_view name = controller_button(button); !name.empty())
        down ? press(input, name) : release(input, name);
      return;
    }
    case SDL_CONTROLLERAXISMOTION:
      controller_axis(event.caxis, input);
      return;
    default:
      return;
  }
}

void InputDevices::controller_axis(const SDL_ControllerAxisEvent& e, engine::Input& input) {
  const float v = stick_value(e.value);
  // A trigger sends many axis events during one pull, so the button changes only when the halfway
  // point is crossed: 16000 (0.49) counts as released, 17000 (0.52) as pulled.
  const auto trigger = [&](bool& held, std::string_view name) {
    const bool pulled = static_cast<float>(e.value) / 32767.0f > kTriggerPull;
    if (pulled == held) return;
    held = pulled;
    pulled ? press(input, name) : release(input, name);
  };
  switch (e.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: stick_move_x_ = v; break;
    case SDL_CONTROLLER_AXIS_LEFTY: stick_move_y_ = -v; break;  // pushed away is negative
    case SDL_CONTROLLER_AXIS_RIGHTX: stick_look_x_ = v; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: stick_look_y_ = -v; break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: trigger(trigger_fire_, kit::controls::kFire); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: trigger(trigger_zoom_, kit::controls::kZoom); break;
    default: break;
  }
}

void InputDevices::before_step(engine::World& world) {
  engine::Input& input = world.input();
  const auto axis = [&](Move negative, Move positive) {
    return (moving(static_cast<int>(positive)) ? 1.0f : 0.0f) - (moving(static_cast<int>(negative)) ? 1.0f : 0.0f);
  };
  // Opposite keys cancel to 0. A key and the stick add up, so a held key with the stick at 0.5
  // makes 1.5, which the clamp brings back to 1.
  input.set_axis(kit::controls::kHorizontal, std::clamp(axis(Move::left, Move::right) + stick_move_x_, -1.0f, 1.0f));
  input.set_axis(kit::controls::kVertical, std::clamp(axis(Move::back, Move::forward) + stick_move_y_, -1.0f, 1.0f));
  // Screen y grows downwards; looking up is a positive "Mouse Y".
  const float look_y = -mouse_dy_ * kMousePixelToAxis + stick_look_y_ * kStickToAxis;
  // The look axes are not clamped: 30 pixels with the stick fully over give 30 * 0.1 + 0.6 = 3.6.
  input.set_axis(kit::controls::kMouseX, mouse_dx_ * kMousePixelToAxis + stick_look_x_ * kStickToAxis);
  input.set_axis(kit::controls::kMouseY, invert_look_ ? -look_y : look_y);
}

void InputDevices::after_step(engine::World& world) {
  mouse_dx_ = mouse_dy_ = 0;
  world.input().set_axis(kit::controls::kMouseX, 0);
  world.input().set_axis(kit::controls::kMouseY, 0);
  // These loops call the input table directly. The member release() would still find the names in
  // pressed_since_step_ and queue them again.
  for (std::string_view name : wheel_pulses_) world.input().release(name);
  wheel_pulses_.clear();
  // Taps have been seen held by a step now.
  for (std::string_view name : released_early_) world.input().release(name);
  released_early_.clear();
  pressed_since_step_.clear();
  for (SDL_Scancode key : keys_released_early_) std::erase(held_keys_, key);
  keys_released_early_.clear();
  keys_pressed_since_step_.clear();
}

void InputDevices::release_all(engine::World& world) {
  held_keys_.clear();
  keys_pressed_since_step_.clear();
  keys_released_early_.clear();
  pressed_since_step_.clear();
  released_early_.clear();
  wheel_pulses_.clear();
  mouse_dx_ = mouse_dy_ = 0;
  trigger_fire_ = trigger_zoom_ = false;  // pulled again, they press again
  world.input().release_all();
}

namespace {
template <class T>
bool contains(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}
}  // namespace

void InputDevices::press(engine::Input& input, std::string_view name) {
  std::erase(released_early_, name);  // pressed again before the step: stays held
  if (!contains(pressed_since_step_, name)) pressed_since_step_.push_back(name);
  input.press(name);
}

// A button pressed since the last step is only queued here, so a press and release between two
// steps still leave it held for the next one. A button already seen by a step is released at once.
void InputDevices::release(engine::Input& input, std::string_view name) {
  if (contains(pressed_since_step_, name)) {
    if (!contains(released_early_, name)) released_early_.push_back(name);
    return;
  }
  input.release(name);
}

// Does for movement keys what press() and release() do for buttons: a key tapped between two steps
// stays in held_keys_, where moving() finds it, until after_step() erases it.
void InputDevices::set_held(SDL_Scancode key, bool down) {
  if (down) {
    std::erase(keys_released_early_, key);
    if (!contains(held_keys_, key)) held_keys_.push_back(key);
    if (!contains(keys_pressed_since_step_, key)) keys_pressed_since_step_.push_back(key);
  } else if (contains(keys_pressed_since_step_, key)) {
    if (!contains(keys_released_early_, key)) keys_released_early_.push_back(key);
  } else {
    std::erase(held_keys_, key);
  }
}

// Keys are looked up under the current bindings at each call, so rebinding a held key changes its
// direction at once. The direction is an int because Move is local to this source file.
bool InputDevices::moving(int direction) const {
  return std::any_of(held_keys_.begin(), held_keys_.end(),
                     [&](SDL_Scancode k) { return static_cast<int>(movement(k, bindings_)) == direction; });
}

}  // namespace front
