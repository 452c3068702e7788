/*
 * Builds the key map from one table of actions and keeps it free of double bindings. A map starts
 * with the table's defaults, `load` lays the stored keys over them, and `rebind` changes one
 * action and saves. Both settle a clash by swapping keys, so two actions never end up sharing one.
 */
#include "front/bindings.h"

#include "platform/engine/settings_store.h"
#include "platform/kit/controls.h"

namespace front {

const std::array<ActionInfo, 11>& actions() {
  using namespace kit::controls;
  namespace p = profile;
  // Row order must follow the `Action` enum, because `info()` indexes this table by the enum's
  // value. A new action needs a row here, and both arrays of 11 have to grow.
  static const std::array<ActionInfo, 11> table{{
      {Action::forward, "Move forward", {}, SDL_SCANCODE_W, p::KeyMoveForward},
      {Action::back, "Move back", {}, SDL_SCANCODE_S, p::KeyMoveBack},
      {Action::left, "Move left", {}, SDL_SCANCODE_A, p::KeyMoveLeft},
      {Action::right, "Move right", {}, SDL_SCANCODE_D, p::KeyMoveRight},
      {Action::sprint, "Sprint", kSprint, SDL_SCANCODE_LSHIFT, p::KeySprint},
      {Action::crouch, "Crouch", kCrouch, SDL_SCANCODE_C, p::KeyCrouch},
      {Action::prone, "Prone", kProne, SDL_SCANCODE_Z, p::KeyProne},
      {Action::lean_left, "Lean left", kLeanLeft, SDL_SCANCODE_Q, p::KeyLeanLeft},
      {Action::lean_right, "Lean right", kLeanRight, SDL_SCANCODE_E, p::KeyLeanRight},
      {Action::reload, "Reload", kReload, SDL_SCANCODE_R, p::KeyReload},
      {Action::jump, "Jump", kJump, SDL_SCANCODE_SPACE, p::KeyJump},
  }};
  return table;
}

const ActionInfo& info(Action action) { return actions()[static_cast<size_t>(action)]; }

Bindings::Bindings() {
  for (const ActionInfo& a : actions()) keys_[static_cast<size_t>(a.action)] = a.default_key;
}

bool Bindings::fixed(SDL_Scancode key) {
  // SDL numbers the digits 1 to 9 and then 0 in a row, so this range covers all ten.
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) return true;
  switch (key) {
    case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN: case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_ESCAPE: case kConsoleKey: return true;
    default: return false;
  }
}

namespace {
bool bindable(int key) { return key > SDL_SCANCODE_UNKNOWN && key < SDL_NUM_SCANCODES && !Bindings::fixed(SDL_Scancode(key)); }
}  // namespace

Bindings Bindings::load(const engine::SettingsStore& store) {
  Bindings b;
  // Stored keys apply one by one through the same swap as a rebinding, so a
  // store edited by hand into two actions on one key still loads sane.
  for (const ActionInfo& a : actions()) {
    const int stored = profile::read(store, a.key);
    // The action keeps the key it has in the map, either its default or one received in a swap.
    if (!bindable(stored)) continue;
    const SDL_Scancode key = SDL_Scancode(stored);
    // With T stored for both forward and back, forward takes T first, then back takes it and
    // forward gets S, back's default. The store is not written.
    if (const auto other = b.action_at(key)) b.keys_[static_cast<size_t>(*other)] = b.key(a.action);
    b.keys_[static_cast<size_t>(a.action)] = key;
  }
  return b;
}

std::optional<Action> Bindings::action_at(SDL_Scancode key) const {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return static_cast<Action>(i);
  return std::nullopt;
}

bool Bindings::rebind(Action action, SDL_Scancode key, engine::SettingsStore& store) {
  if (!bindable(key)) return false;
  if (const auto other = action_at(key); other && *other != action) {
    // Has to run before `action` gets its new key, since its old one is handed over here.
    keys_[static_cast<size_t>(*other)] = this->key(action);
    profile::write(store, info(*other).key, this->key(*other));
  }
  keys_[static_cast<size_t>(action)] = key;
  profile::write(store, info(action).key, key);
  return true;
}

}  // namespace front
