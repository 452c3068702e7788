/*
 * Runs one weapon: the frame update turns buttons into Fire and Reload, a shot spends a round and
 * casts a ray, and a reload runs as a routine that moves spare rounds into the magazine. Fire and
 * Reload check their own conditions, so a caller need not test them first. The reloading flag ties
 * them together: it is set before the routine starts, refuses shots and further reloads meanwhile,
 * and is cleared when the routine finishes or the weapon is disabled. The player's body supplies
 * the dead and zoomed flags.
 */
#include "platform/kit/weapon_behavior.h"

#include <algorithm>

#include "platform/engine/rendering.h"
#include "platform/kit/controls.h"
#include "platform/kit/damage.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/kit_rules.h"
#include "platform/kit/player_body.h"

namespace kit {

using namespace engine;

// Tries the set reference, then the parents, then the whole world. The result can be null, and the
// callers here allow for that.
PlayerBody* WeaponBehavior::player_body() const {
  if (PlayerBody* b = playerBody.get()) return b;
  if (PlayerBody* b = get_component_in_parent<PlayerBody>()) return b;
  return world().find_component<PlayerBody>();
}

Transform* WeaponBehavior::camera() const {
  if (Transform* t = cameraTransform.get()) return t;
  Camera* main = Camera::main(world());
  return main ? &main->transform() : nullptr;
}

bool WeaponBehavior::can_fire() const {
  if (!owned || reloading || !is_active_and_enabled()) return false;
  const PlayerBody* body = player_body();
  // A missing body counts as alive, so a weapon also fires in a scene without one.
  return !(body && body->dead);
}

void WeaponBehavior::Fire() {
  if (!can_fire() || time().time < nextFireTime_) return;
  // Set before the magazine is checked, so a held button on an empty weapon clicks at the fire
  // rate and not on every frame.
  nextFireTime_ = time().time + fireRate;
  if (bulletsLeft <= 0) {
    play_one_shot(audioSource, emptySnd);
    Reload();
    return;
  }
  Transform* from = camera();
  // Tested before a round is spent. The warning is given once, since held fire would repeat it
  // with every attempt.
  if (!from) {
    if (!warnedNoCamera_) log().warning("WeaponBehavior on " + game_object().path() + ": no camera to shoot from");
    warnedNoCamera_ = true;
    return;
  }
  --bulletsLeft;
  ++shotsFired;
  firing = true;
  shootStartTime = static_cast<float>(time().time);
  play_one_shot(audioSource, fireSnd);
  shoot(*from);
}

void WeaponBehavior::shoot(Transform& from) {
  const PlayerBody* body = player_body();
  const float cone = body && body->zoomed ? zoomSpread : spread;
  const Vector3 direction = spread_direction(from.forward(), cone, random());
  RaycastHit hit;
  // The ray starts at the camera, so the player's own object is passed along as the one to skip.
  const GameObject* shooter = body ? &body->game_object() : nullptr;
  if (!raycast_skipping(world(), from.position(), direction, hit, range, bulletMask, shooter)) return;
  const bool flesh = hit.object && hit.object->compare_tag(kFleshTag);
  apply_shot(world(), hit, damage, direction, force, flesh ? fleshImpactEffect.get() : impactEffect.get(),
             kImpactLifetime);
}

void WeaponBehavior::Reload() {
  // With no spare rounds nothing starts, so firing an empty weapon then just clicks.
  if (reloading || ammo <= 0 || bulletsLeft >= bulletsPerClip || !is_active_and_enabled()) return;
  // Set before the routine starts, so a second call during the wait is refused.
  reloading = true;
  if (PlayerBody* body = player_body()) body->ZoomOut();
  play_one_shot(audioSource, reloadSnd);
  start_routine(ReloadRoutine(), "ReloadRoutine");
}

Routine WeaponBehavior::ReloadRoutine() {
  co_await wait_seconds(reloadTime);
  // Worked out after the wait, from the counts as they are then. With 12 of 30 loaded and 10
  // spare, min(18, 10) moves 10 and leaves 22 loaded and none spare.
  const int moved = std::min(bulletsPerClip - bulletsLeft, ammo);
  bulletsLeft += moved;
  ammo -= moved;
  reloading = false;
}

void WeaponBehavior::on_start() {
  // Looked up once: the body does not change during a mission.
  if (!playerBody) playerBody.reset(player_body());
}

void WeaponBehavior::on_update() {
  // The negated comparisons make a NaN time count as paused too.
  if (!(time().time_scale > 0) || !(time().delta_time > 0)) return;
  const Input& in = input();
  // The flag holds while the button is down, and after a quick tap until the next shot is due, so
  // it does not flicker between automatic shots.
  if (firing && !in.get_button(controls::kFire) && time().time >= nextFireTime_) firing = false;
  // Handled before the fire button, so when both are pressed in one frame an accepted reload
  // blocks the shot.
  if (in.get_button_down(controls::kReload)) Reload();
  if (semiAuto ? in.get_button_down(controls::kFire) : in.get_button(controls::kFire)) Fire();
  auto& hooks = world().service<KitHooks>();
  // Runs on each unpaused frame, whether or not a button is down.
  if (hooks.after_fire_button) hooks.after_fire_button(*this);
}

void WeaponBehavior::on_disable() {
  // Put away mid-reload: the routine ends with the object, so the reload is off.
  reloading = false;
  firing = false;
}

void WeaponBehavior::describe(TypeBuilder<WeaponBehavior>& t) {
  t.field("owned", &WeaponBehavior::owned)
      .field("weaponNumber", &WeaponBehavior::weaponNumber)
      .field("fireRate", &WeaponBehavior::fireRate)
      .field("bulletsPerClip", &WeaponBehavior::bulletsPerClip)
      .field("bulletsLeft", &WeaponBehavior::bulletsLeft)
      .field("ammo", &WeaponBehavior::ammo)
      .field("reloadTime", &WeaponBehavior::reloadTime)
      .field("damage", &WeaponBehavior::damage)
      .field("range", &WeaponBehavior::range)
      .field("spread", &WeaponBehavior::spread)
      .field("zoomSpread", &WeaponBehavior::zoomSpread)
      .field("force", &WeaponBehavior::force)
      .field("semiAuto", &WeaponBehavior::semiAuto)
      .field("silentShots", &WeaponBehavior::silentShots)
      .field("bulletMask", &WeaponBehavior::bulletMask)
      .optional_field("cameraTransform", &WeaponBehavior::cameraTransform)
      .optional_field("playerBody", &WeaponBehavior::playerBody)
      .optional_field("impactEffect", &WeaponBehavior::impactEffect)
      .optional_field("fleshImpactEffect", &WeaponBehavior::fleshImpactEffect)
      .optional_field("audioSource", &WeaponBehavior::audioSource)
      .field("fireSnd", &WeaponBehavior::fireSnd)
      .field("emptySnd", &WeaponBehavior::emptySnd)
      .field("reloadSnd", &WeaponBehavior::reloadSnd)
      .field("weapon_img", &WeaponBehavior::weapon_img)
      .field("firing", &WeaponBehavior::firing)
      .field("reloading", &WeaponBehavior::reloading)
      .field("shootStartTime", &WeaponBehavior::shootStartTime)
      .field("shotsFired", &WeaponBehavior::shotsFired)
      .method("Fire", &WeaponBehavior::Fire)
      .method("Reload", &WeaponBehavior::Reload)
      .routine("ReloadRoutine", &WeaponBehavior::ReloadRoutine);
}

}  // namespace kit
