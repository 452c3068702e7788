/*
 * Runs the gun from its frame update: a hit on the second cast spawns the effect, starts the
 * reload routine and sets the flash counter. `fire` gates only that step, so `bulletOffset` still
 * follows the aim during a reload. The countdown comes last and decides whether the light stays
 * on.
 */
#include "enemies/ray_cast_shoot.h"

#include "platform/kit/controls.h"
#include "platform/physics/physics_world.h"

namespace enemies {

using namespace engine;

void RayCastShoot::on_start() { lightEff->intensity = 0; }

void RayCastShoot::on_update() {
  if (input().get_button(kit::controls::kFire)) {
    lightEff->intensity = 1;
    const Vector3 origin = fpsCam->viewport_to_world_point({0.5f, 0.5f, 0});
    const Vector3 forward = fpsCam->transform().forward();
    RaycastHit hit;
    if (Physics::raycast(world(), origin, forward, hit, weaponRange)) {
      // A hit 500 away gives 0.05, so a level shot lands 25 lower at that distance.
      bulletOffset = hit.distance / 10000;
      // Lowered by the drop and left unnormalised: the drop is per unit forward.
      const Vector3 dropped = forward - Vector3{0, bulletOffset, 0};
      RaycastHit lowered;
      if (Physics::raycast(world(), origin, dropped, lowered, weaponRange) && fire) {
        Explosion(lowered.point);
        start_routine(FireReload(), "FireReload");
        time = 2;
        firingAudio->play();
      }
    }
  }
  // A hit sets 2 and this makes it 1 at once, so the light outlives that update; the next one
  // reaches 0 and darkens it, even with the button held.
  if (time > 0) time -= 1;
  if (time == 0) lightEff->intensity = 0;
}

void RayCastShoot::Explosion(Vector3 hitPos) {
  GameObject& effect = world().instantiate(*explosion, hitPos, Quaternion::identity());
  effect.set_active(true);
  world().destroy(effect, kEffectSeconds);
}

Routine RayCastShoot::FireReload() {
  fire = false;
  co_await wait_seconds(kReloadSeconds);
  fire = true;
}

void RayCastShoot::describe(TypeBuilder<RayCastShoot>& t) {
  t.field("weaponRange", &RayCastShoot::weaponRange)
      .field("time", &RayCastShoot::time)
      .field("fpsCam", &RayCastShoot::fpsCam)
      .field("lightEff", &RayCastShoot::lightEff)
      .field("explosion", &RayCastShoot::explosion)
      .field("bulletOffset", &RayCastShoot::bulletOffset)
      .field("fire", &RayCastShoot::fire)
      .field("firingAudio", &RayCastShoot::firingAudio)
      .optional_field("gunEnd", &RayCastShoot::gunEnd)
      .routine("FireReload", &RayCastShoot::FireReload);
}

}  // namespace enemies
