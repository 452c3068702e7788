#pragma once
// The places where the game plugs into the shooter kit. The kit runs each
// hook at the moment named below; a hook left empty does nothing. The game
// sets them on the world's KitHooks service (world.service<kit::KitHooks>()),
// so every world, and every test, has its own.
#include <functional>

#include "platform/engine/world.h"

namespace kit {

class CharacterDamage;
class ExplosiveObject;
class MouseLook;
class PlayerBody;
class WeaponBehavior;
class WeaponInventory;

class KitHooks : public engine::Subsystem {
 public:
  explicit KitHooks(engine::World&) {}

  // An NPC has died: once per NPC, after its death sound and before it
  // leaves the registry and is replaced by its dead body.
  std::function<void(CharacterDamage&)> on_npc_killed;
  // A placed explosive (object-pool index 0) has blown up: inside the blast
  // loop, at the last collider found, after its mesh collider and
  // `Explosionparticle` have been switched on.
  std::function<void(ExplosiveObject&)> on_exploded;
  // The player has died: before the black fade starts.
  std::function<void(PlayerBody&)> on_player_died;
  // After every health check of the player (start, damage, healing), once
  // `Health_img` shows the new hit points.
  std::function<void(PlayerBody&)> on_health_checked;
  // The weapon the inventory selects at start; when empty, its own
  // `currentWeapon` as the scene set it.
  std::function<int(WeaponInventory&)> starting_weapon;
  // The look sensitivity a mouse look takes before its first frame, as its
  // own amount and as the class-wide sensitivity; when empty, its own
  // `sensitivityAmt` as the scene set it.
  std::function<float(MouseLook&)> look_sensitivity;
  // The inventory has started switching to weapon `index` (next, previous or
  // by number; not the first selection at start).
  std::function<void(WeaponInventory&, int index)> on_weapon_switched;

  // Whether the scope range switch is on; when empty, it counts as off.
  std::function<bool()> scope_range_on;
  // Runs in every weapon update after the weapon's own fire-button handling
  // (automatic fire lives there).
  std::function<void(WeaponBehavior&)> after_fire_button;
};

}  // namespace kit
