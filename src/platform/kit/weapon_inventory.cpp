/*
 * Switches the player between owned weapons by activating one weapon object and deactivating the
 * others. Slot buttons and next or previous steps go through SelectWeapon, which drops unusable
 * requests and starts a selection routine for the rest; that routine puts the old weapon away,
 * waits and brings out the new one. The starting weapon uses the same routine without the hook or
 * the wait. During the wait currentWeapon already names the new weapon, and the switching flag
 * refuses further requests.
 */
#include "platform/kit/weapon_inventory.h"

#include <string>

#include "platform/kit/controls.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/weapon_behavior.h"

namespace kit {

using namespace engine;

WeaponBehavior* WeaponInventory::weapon_behavior(int index) const {
  // Out-of-range indices, unset entries and objects without a behavior all give null, so callers
  // may pass an unchecked index.
  if (index < 0 || index >= weapon_count()) return nullptr;
  GameObject* weapon = weaponOrder[static_cast<size_t>(index)].get();
  return weapon ? weapon->get_component<WeaponBehavior>() : nullptr;
}

bool WeaponInventory::is_selectable(int index) const {
  const WeaponBehavior* w = weapon_behavior(index);
  return w && w->owned;
}

int WeaponInventory::step_from(int index, int step) const {
  const int n = weapon_count();
  for (int i = 1; i <= n; ++i) {
    // The second modulo brings negative sums back into range: with 3 weapons, one step back from 0
    // gives (-1 % 3 + 3) % 3 = 2. The loop reaches i = n, so the starting weapon itself is tried
    // last.
    const int candidate = ((index + step * i) % n + n) % n;
    if (is_selectable(candidate)) return candidate;
  }
  return -1;
}

void WeaponInventory::on_start() {
  if (weaponOrder.empty())
    for (Transform* child : transform().children())
      if (child->game_object().get_component<WeaponBehavior>()) weaponOrder.emplace_back(&child->game_object());
  // Everything is put away first, whatever the scene had active; without an owned weapon it stays
  // that way.
  for (auto& weapon : weaponOrder)
    if (GameObject* o = weapon.get()) o->set_active(false);

  auto& hooks = world().service<KitHooks>();
  // The scene's choice stands when there is no hook.
  int first = currentWeapon;
  if (hooks.starting_weapon) world().guard(this, "starting_weapon", [&] { first = hooks.starting_weapon(*this); });
  if (!is_selectable(first)) {
    // Any negative index searches from -1, so weapon 0 is the first one tried.
    const int fallback = step_from(first < 0 ? -1 : first, 1);
    if (fallback < 0) {
      log().warning("WeaponInventory on " + game_object().path() + ": no owned weapon to carry");
      return;
    }
    log().info("WeaponInventory: weapon " + std::to_string(first) + " is not available, carrying weapon " +
               std::to_string(fallback));
    first = fallback;
  }
  start_selection(first, false);
}

void WeaponInventory::SelectWeapon(int index) {
  // With a single owned weapon, next and previous step back to the current one and end here.
  if (switching || index == currentWeapon || !is_selectable(index)) return;
  start_selection(index, true);
}

void WeaponInventory::NextWeapon() {
  const int next = step_from(currentWeapon, 1);
  if (next >= 0) SelectWeapon(next);
}

void WeaponInventory::PrevWeapon() {
  const int previous = step_from(currentWeapon, -1);
  if (previous >= 0) SelectWeapon(previous);
}

void WeaponInventory::start_selection(int index, bool announce) {
  if (announce) {
    // The hook runs before the routine starts, so currentWeapon still names the old weapon while
    // the argument names the new one.
    auto& hooks = world().service<KitHooks>();
    if (hooks.on_weapon_switched)
      world().guard(this, "on_weapon_switched", [&] { hooks.on_weapon_switched(*this, index); });
  }
  // The first weapon is in hand at once; later ones after the switch time.
  start_routine(SelectionRoutine(index, announce ? switchTime : 0), "SelectionRoutine");
}

Routine WeaponInventory::SelectionRoutine(int index, float delay) {
  switching = true;
  // The lookup also checks the range, as currentWeapon may come from the scene with an index
  // outside the list.
  if (GameObject* old = weapon_behavior(currentWeapon) ? weaponOrder[static_cast<size_t>(currentWeapon)].get() : nullptr)
    old->set_active(false);
  currentWeapon = index;
  if (delay > 0) co_await wait_seconds(delay);
  // Goes through the whole list, so a weapon that was activated during the wait is put away again.
  for (int i = 0; i < weapon_count(); ++i)
    if (GameObject* o = weaponOrder[static_cast<size_t>(i)].get()) o->set_active(i == index);
  switching = false;
}

void WeaponInventory::on_update() {
  if (!(time().time_scale > 0)) return;  // no switching while paused
  const Input& in = input();
  // A slot button with no weapon behind it is dropped by the range check in SelectWeapon.
  for (size_t i = 0; i < controls::kWeaponSlots.size(); ++i)
    if (in.get_button_down(controls::kWeaponSlots[i])) SelectWeapon(static_cast<int>(i));
  if (in.get_button_down(controls::kNextWeapon)) NextWeapon();
  if (in.get_button_down(controls::kPrevWeapon)) PrevWeapon();
}

void WeaponInventory::describe(TypeBuilder<WeaponInventory>& t) {
  t.field("weaponOrder", &WeaponInventory::weaponOrder)
      .field("currentWeapon", &WeaponInventory::currentWeapon)
      .optional_field("weapon_imgg", &WeaponInventory::weapon_imgg)
      .field("switchTime", &WeaponInventory::switchTime)
      .field("switching", &WeaponInventory::switching)
      .method("SelectWeapon", &WeaponInventory::SelectWeapon)
      .method("NextWeapon", &WeaponInventory::NextWeapon)
      .method("PrevWeapon", &WeaponInventory::PrevWeapon);
}

}  // namespace kit
