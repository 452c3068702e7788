/*
 * Fires an NPC's shots as rays and handles its ammunition. Each Fire call passes the state checks,
 * starts a reload if the clip is empty, and otherwise asks the owning Npc for an aim point and
 * casts one ray with spread. ReloadRoutine refills the clip and clears `reloading`, which blocks
 * Fire in the meantime.
 */
#include "platform/kit/npc_weapon.h"

#include "platform/kit/damage.h"
#include "platform/kit/kit_rules.h"
#include "platform/kit/npc.h"

namespace kit {

using namespace engine;

void NpcWeapon::Fire() {
  if (reloading || !is_active_and_enabled() || time().time < nextShotTime_) return;
  // Comes before aiming, so an empty weapon reloads even with nothing to shoot at. The last round
  // does not start the reload; the next permitted call does.
  if (bulletsLeft <= 0) {
    reloading = true;
    play_one_shot(audioSource, reloadSnd);
    start_routine(ReloadRoutine(), "ReloadRoutine");
    return;
  }
  const Npc* npc = get_component_in_parent<Npc>();
  Vector3 aim;
  if (!npc || !npc->aim_point(aim)) return;
  const Vector3 origin = muzzle ? muzzle->position() : transform().position() + Vector3::up() * muzzleHeight;
  const Vector3 to_aim = aim - origin;
  // Closer than a thousandth of a unit, the aim point gives no usable direction.
  if (to_aim.sqr_length() < 1e-6f) return;

  // The shot is paid for only once there is something to aim at, and a miss costs a round too.
  // With a `fireRate` of 0.3, a shot at 10.0 holds back the next until 10.3.
  nextShotTime_ = time().time + fireRate;
  --bulletsLeft;
  ++shotsFired;
  play_one_shot(audioSource, fireSnd);
  const Vector3 direction = spread_direction(to_aim.normalized(), inaccuracy, random());
  RaycastHit hit;
  // The shooter's own colliders never stop its bullets.
  const GameObject& shooter = npc->game_object();
  if (raycast_skipping(world(), origin, direction, hit, range, bulletMask, &shooter))
    apply_shot(world(), hit, damage, direction, force, impactEffect.get(), kImpactLifetime);
}

Routine NpcWeapon::ReloadRoutine() {
  co_await wait_seconds(reloadTime);
  bulletsLeft = bulletsPerClip;
  reloading = false;
}

// Keeps a weapon switched off during a reload from refusing to fire later. The clip is not
// refilled here, so if it is still empty the next Fire starts the reload again.
void NpcWeapon::on_disable() { reloading = false; }

void NpcWeapon::describe(TypeBuilder<NpcWeapon>& t) {
  t.field("damage", &NpcWeapon::damage)
      .field("fireRate", &NpcWeapon::fireRate)
      .field("range", &NpcWeapon::range)
      .field("inaccuracy", &NpcWeapon::inaccuracy)
      .field("bulletsPerClip", &NpcWeapon::bulletsPerClip)
      .field("bulletsLeft", &NpcWeapon::bulletsLeft)
      .field("reloadTime", &NpcWeapon::reloadTime)
      .field("force", &NpcWeapon::force)
      .optional_field("muzzle", &NpcWeapon::muzzle)
      .field("muzzleHeight", &NpcWeapon::muzzleHeight)
      .field("bulletMask", &NpcWeapon::bulletMask)
      .optional_field("audioSource", &NpcWeapon::audioSource)
      .field("fireSnd", &NpcWeapon::fireSnd)
      .field("reloadSnd", &NpcWeapon::reloadSnd)
      .optional_field("impactEffect", &NpcWeapon::impactEffect)
      .field("reloading", &NpcWeapon::reloading)
      .field("shotsFired", &NpcWeapon::shotsFired)
      .method("Fire", &NpcWeapon::Fire)
      .routine("ReloadRoutine", &NpcWeapon::ReloadRoutine);
}

}  // namespace kit
