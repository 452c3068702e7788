/*
 * Turns presses and releases into held state plus per-frame edges. An event changes the held state
 * at once but only flags its edge; begin_frame stamps flagged edges with the frame number, and the
 * edge queries compare that stamp with the current frame. Writers and readers lower-case names
 * alike, so they meet at one entry.
 */
#include "platform/engine/input.h"

#include <cctype>

namespace engine {

std::string Input::key(std::string_view name) {
  std::string k(name);
  // tolower is undefined for negative values, which a plain char may hold.
  for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

bool Input::get_button(std::string_view name) const {
  auto it = buttons_.find(key(name));
  return it != buttons_.end() && it->second.held;
}

bool Input::get_button_down(std::string_view name) const {
  auto it = buttons_.find(key(name));
  return it != buttons_.end() && it->second.down_frame == frame_;
}

bool Input::get_button_up(std::string_view name) const {
  auto it = buttons_.find(key(name));
  return it != buttons_.end() && it->second.up_frame == frame_;
}

float Input::get_axis(std::string_view name) const {
  auto it = axes_.find(key(name));
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::press(std::string_view name) {
  if (tap_) tap_(Change::press, name, 0);
  Button& b = buttons_[key(name)];
  // Repeated presses while held make no new edge.
  if (!b.held) b.pressed_since_frame = true;
  b.held = true;
}

void Input::release(std::string_view name) {
  if (tap_) tap_(Change::release, name, 0);
  Button& b = buttons_[key(name)];
  if (b.held) b.released_since_frame = true;
  b.held = false;
}

void Input::set_axis(std::string_view name, float value) {
  if (tap_) tap_(Change::axis, name, value);
  axes_[key(name)] = value;
}

void Input::release_all() {
  if (tap_) tap_(Change::release_all, {}, 0);
  for (auto& [name, b] : buttons_)
    if (b.held) {
      b.held = false;
      b.released_since_frame = true;
    }
  for (auto& [name, v] : axes_) v = 0;
}

void Input::begin_frame(std::uint64_t frame) {
  frame_ = frame;
  for (auto& [name, b] : buttons_) {
    // A tap pressed and released before begin_frame(7) gets both stamps set to 7: down and up both
    // read true, held false.
    if (b.pressed_since_frame) b.down_frame = frame;
    if (b.released_since_frame) b.up_frame = frame;
    b.pressed_since_frame = b.released_since_frame = false;
  }
}

}  // namespace engine
