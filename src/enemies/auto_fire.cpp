/*
 * Fires the weapon by itself when the setting is on and the camera points at flesh, and hooks this
 * rule and the scope's range state into the weapon kit.
 */
#include "enemies/auto_fire.h"

#include "enemies/sniper_scope_range.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/physics/physics_world.h"
#include "profile/profile_keys.h"

namespace enemies {

using namespace engine;

void AutoFire(kit::WeaponBehavior& weapon) {
  World& world = weapon.world();
  if (scope_range_on(world)) return;
  if (profile::read(world.prefs(), profile::AutoFire) != 1) return;
  const Transform* camera = weapon.camera();
  if (!camera) return;
  const Vector3 forward = camera->forward();
  RaycastHit hit;
  // The ray starts one unit ahead of the camera, so it passes over whatever lies wholly nearer
  // than that.
  const bool any = Physics::raycast(world, camera->position() + forward, forward, hit, kInfinity);
  kit::PlayerBody* body = weapon.player_body();
  // Flesh turns the crosshair red and fires, even without a player body; an empty ray turns it
  // white; hitting anything else does neither.
  if (any && hit.object && hit.object->compare_tag(kit::WeaponBehavior::kFleshTag)) {
    if (body) body->ShowCrosshair(Color::red());
    weapon.Fire();
  } else if (!any) {
    if (body) body->ShowCrosshair(Color::white());
  }
}

void install_weapon_rules(World& world) {
  auto& hooks = world.service<kit::KitHooks>();
  World* w = &world;  // the hooks live inside this world
  hooks.scope_range_on = [w] { return scope_range_on(*w); };
  hooks.after_fire_button = [](kit::WeaponBehavior& weapon) { AutoFire(weapon); };
}

}  // namespace enemies
