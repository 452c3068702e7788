#pragma once
// Which physical key does what. Keys are read by position (SDL scancodes),
// so WASD stays under the left hand on any keyboard layout. Each rebindable
// action keeps its key in the settings store; a missing, zero or unknown
// stored key falls back to the default. Fixed keys (the arrows also move,
// 1 to 9 pick weapons, Escape is back, the console's key) are not rebindable.
#include <SDL.h>

#include <array>
#include <optional>
#include <string_view>

#include "profile/profile_keys.h"

namespace engine {
class SettingsStore;
}

namespace front {

// The key left of 1 opens the console, whatever it types on the player's
// layout (backquote on a US keyboard, ^ on a German one, ² on a French one).
inline constexpr SDL_Scancode kConsoleKey = SDL_SCANCODE_GRAVE;

enum class Action { forward, back, left, right, sprint, crouch, prone, lean_left, lean_right, reload, jump };

struct ActionInfo {
  Action action;
  const char* label;        // as the settings panel shows it
  std::string_view button;  // the kit's button it holds; empty for the four movement directions
  SDL_Scancode default_key;
  profile::IntKey key;  // where a rebinding is kept
};

// Every rebindable action, in the order the settings panel lists them.
const std::array<ActionInfo, 11>& actions();
const ActionInfo& info(Action action);

class Bindings {
 public:
  Bindings();  // the defaults
  static Bindings load(const engine::SettingsStore& store);

  SDL_Scancode key(Action action) const { return keys_[static_cast<size_t>(action)]; }
  // The action a key does, if any; fixed keys are not actions.
  std::optional<Action> action_at(SDL_Scancode key) const;
  // Gives `action` the key and writes it to the store. An action that had
  // the key takes the old key of `action`, so no key does two things and no
  // action is left without one. A fixed key (arrows, digits, Escape, the
  // console's key) or an unknown one is refused: false, nothing changes.
  bool rebind(Action action, SDL_Scancode key, engine::SettingsStore& store);

  // True for keys that cannot be bound.
  static bool fixed(SDL_Scancode key);

 private:
  std::array<SDL_Scancode, 11> keys_{};
};

}  // namespace front
