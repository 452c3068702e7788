#pragma once
// The player's weapon inventory: the weapons in their order, the current
// weapon index and the weapon-selection routine (next, previous or by
// number). Only owned weapons are selected; the others are skipped.
//
// Before its first frame it sets up its weapon list and selects its starting
// weapon: the one the game's `starting_weapon` hook names, or
// `currentWeapon` as the scene set it.
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace kit {

class WeaponBehavior;

class WeaponInventory : public engine::Component {
 public:
  // The weapon objects, each with its WeaponBehavior; the children with one
  // when the scene leaves the list empty.
  std::vector<engine::Ref<engine::GameObject>> weaponOrder;
  int currentWeapon = 0;
  // The in-mission picture of the chosen weapon.
  engine::Ref<engine::Image> weapon_imgg;
  // Seconds between putting a weapon away and the next one being ready.
  float switchTime = 0.3f;

  // Working state.
  bool switching = false;

  int weapon_count() const { return static_cast<int>(weaponOrder.size()); }
  WeaponBehavior* weapon_behavior(int index) const;
  WeaponBehavior* CurrentWeaponBehavior() const { return weapon_behavior(currentWeapon); }
  bool is_selectable(int index) const;

  // Switch to weapon `index` (counted from 0), the next or the previous
  // owned one. Ignored while a switch runs or for a weapon not owned.
  void SelectWeapon(int index);
  void NextWeapon();
  void PrevWeapon();

  static void describe(engine::TypeBuilder<WeaponInventory>& t);
  void on_start() override;
  void on_update() override;

 private:
  void start_selection(int index, bool announce);
  engine::Routine SelectionRoutine(int index, float delay);
  int step_from(int index, int step) const;
};

}  // namespace kit
