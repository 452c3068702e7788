#include "front/input.h"

#include <algorithm>

#include "platform/engine/world.h"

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
  switch (key) {
    case SDLK_r: return "Reload";
    case SDLK_LSHIFT: return "Sprint";
    case SDLK_c: return "Crouch";
    case SDLK_z: return "Prone";
    case SDLK_q: return "LeanLeft";
    case SDLK_e: return "LeanRight";
    case SDLK_SPACE: return "Jump";
    case SDLK_ESCAPE: return "escape";
    case SDLK_1: return "1";
    case SDLK_2: return "2";
    case SDLK_3: return "3";
    case SDLK_4: return "4";
    case SDLK_5: return "5";
    case SDLK_6: return "6";
    case SDLK_7: return "7";
    case SDLK_8: return "8";
    case SDLK_9: return "9";
    default: return {};
  }
}

std::string_view mouse_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return "Fire1";
    case SDL_BUTTON_RIGHT: return "Fire2";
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
      const std::string_view name = y > 0 ? "NextWeapon" : "PrevWeapon";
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
  input.set_axis("Horizontal", axis(Move::left, Move::right));
  input.set_axis("Vertical", axis(Move::back, Move::forward));
  // Screen y grows downwards; looking up is a positive "Mouse Y".
  input.set_axis("Mouse X", mouse_dx_ * kMousePixelToAxis);
  input.set_axis("Mouse Y", -mouse_dy_ * kMousePixelToAxis);
}

void InputDevices::after_step(engine::World& world) {
  mouse_dx_ = mouse_dy_ = 0;
  world.input().set_axis("Mouse X", 0);
  world.input().set_axis("Mouse Y", 0);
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
