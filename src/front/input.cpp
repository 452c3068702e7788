#include "front/input.h"

#include <algorithm>

#include "platform/engine/world.h"
#include "platform/kit/controls.h"

namespace front {

namespace {

// Movement keys do not become buttons; they make the two movement axes.
enum class Move { none, left, right, forward, back };

Move movement(SDL_Keycode key) {
  switch (key) {
    case SDLK_a: case SDLK_LEFT: return Move::left;
    case SDLK_d: case SDLK_RIGHT: return Move::right;
    case SDLK_w: case SDLK_UP: return Move::forward;
    case SDLK_s: case SDLK_DOWN: return Move::back;
    default: return Move::none;
  }
}

}  // namespace

std::string_view key_button(SDL_Keycode key) {
  using namespace kit::controls;
  if (key >= SDLK_1 && key <= SDLK_9) return kWeaponSlots[static_cast<size_t>(key - SDLK_1)];
  switch (key) {
    case SDLK_r: return kReload;
    case SDLK_LSHIFT: return kSprint;
    case SDLK_c: return kCrouch;
    case SDLK_z: return kProne;
    case SDLK_q: return kLeanLeft;
    case SDLK_e: return kLeanRight;
    case SDLK_SPACE: return kJump;
    case SDLK_ESCAPE: return kBack;
    default: return {};
  }
}

std::string_view mouse_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kit::controls::kFire;
    case SDL_BUTTON_RIGHT: return kit::controls::kZoom;
    default: return {};
  }
}

void InputDevices::handle(const SDL_Event& event, engine::World& world, bool keyboard_free, bool mouse_free) {
  engine::Input& input = world.input();
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      // Key releases always reach the game, so nothing sticks when the
      // console opens while a key is held.
      if (down && (!keyboard_free || event.key.repeat)) return;
      const SDL_Keycode key = event.key.keysym.sym;
      if (const Move m = movement(key); m != Move::none) {
        set_held(key, down);
      } else if (const std::string_view name = key_button(key); !name.empty()) {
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
      if (world.app().cursor_locked && mouse_free) {
        mouse_dx_ += static_cast<float>(event.motion.xrel);
        mouse_dy_ += static_cast<float>(event.motion.yrel);
      }
      return;
    case SDL_MOUSEWHEEL: {
      if (!mouse_free || event.wheel.y == 0) return;
      const int y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      const std::string_view name = y > 0 ? kit::controls::kNextWeapon : kit::controls::kPrevWeapon;
      input.press(name);
      wheel_pulses_.push_back(name);
      return;
    }
    default:
      return;
  }
}

void InputDevices::before_step(engine::World& world) {
  engine::Input& input = world.input();
  const auto axis = [&](Move negative, Move positive) {
    return (moving(static_cast<int>(positive)) ? 1.0f : 0.0f) - (moving(static_cast<int>(negative)) ? 1.0f : 0.0f);
  };
  input.set_axis(kit::controls::kHorizontal, axis(Move::left, Move::right));
  input.set_axis(kit::controls::kVertical, axis(Move::back, Move::forward));
  // Screen y grows downwards; looking up is a positive "Mouse Y".
  input.set_axis(kit::controls::kMouseX, mouse_dx_ * kMousePixelToAxis);
  input.set_axis(kit::controls::kMouseY, -mouse_dy_ * kMousePixelToAxis);
}

void InputDevices::after_step(engine::World& world) {
  mouse_dx_ = mouse_dy_ = 0;
  world.input().set_axis(kit::controls::kMouseX, 0);
  world.input().set_axis(kit::controls::kMouseY, 0);
  for (std::string_view name : wheel_pulses_) world.input().release(name);
  wheel_pulses_.clear();
  // Taps have been seen held by a step now.
  for (std::string_view name : released_early_) world.input().release(name);
  released_early_.clear();
  pressed_since_step_.clear();
  for (SDL_Keycode key : keys_released_early_) std::erase(held_keys_, key);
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

void InputDevices::release(engine::Input& input, std::string_view name) {
  if (contains(pressed_since_step_, name)) {
    if (!contains(released_early_, name)) released_early_.push_back(name);
    return;
  }
  input.release(name);
}

void InputDevices::set_held(SDL_Keycode key, bool down) {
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

bool InputDevices::moving(int direction) const {
  return std::any_of(held_keys_.begin(), held_keys_.end(),
                     [&](SDL_Keycode k) { return static_cast<int>(movement(k)) == direction; });
}

}  // namespace front
