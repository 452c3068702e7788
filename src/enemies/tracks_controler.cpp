/*
 * Drives the vehicle from its frame update: the tracks scroll, a passing range test leads through
 * Look to Fire, and the flash counter runs down. Fire lights the flash before it knows of a hit,
 * so the countdown has to come after it to put the light out on a miss. A hit spawns the effect,
 * starts the reload routine and sets the counter.
 */
#include "enemies/tracks_controler.h"

#include "platform/physics/physics_world.h"

namespace enemies {

using namespace engine;

void TracksControler::on_update() {
  // Per frame, not per second: the tracks scroll with the frame rate.
  offsetL -= speed / 1000;
  // With the default speed of 5 each offset falls by 0.005 an update, a full 1 in 200 updates.
  offsetR -= speed / 1000;
  scroll(*trackLeft, offsetL);
  scroll(*trackRight, offsetR);
  // This class never updates either field: the defaults, 20 and 0, pass on every frame until other
  // values are set.
  if (shoot_range > Distance) {
    fire = true;
    Look();
  }
  if (time > 0) time -= 1;
  if (time == 0) lightEff->intensity = 0;
}

void TracksControler::scroll(Renderer& track, float offset) {
  AssetRef<Material> material = track.material();
  if (!material) {
    // One flag serves both tracks, so two bare tracks give a single warning.
    if (!warnedNoMaterial_) log().warning("TracksControler on " + game_object().path() + ": a track has no material");
    warnedNoMaterial_ = true;
    return;
  }
  material->main_texture_offset = {offset + 1, 1};
}

void TracksControler::Look() {
  transform().look_at(*target);
  Fire();
}

void TracksControler::Fire() {
  lightEff->intensity = 1;
  const Vector3 origin = gunEnd->position();
  RaycastHit hit;
  // World forward, whatever way the vehicle faces.
  if (!Physics::raycast(world(), origin, Vector3::forward(), hit, weaponRange)) return;
  // A hit 200 away gives 0.02, and the lowered ray is 4 lower after 200 units.
  bulletOffset = hit.distance / 10000;
  RaycastHit lowered;
  // The update has just set `fire`, so this test matters to direct calls of Look or Fire during a
  // reload.
  if (Physics::raycast(world(), origin, Vector3{0, -bulletOffset, 1}, lowered, weaponRange) && fire) {
    Explosion(lowered.point);
    start_routine(FireReload(), "FireReload");
    time = 2;
    firingAudio->play();
  }
}

void TracksControler::Explosion(Vector3 hitPos) {
  GameObject& effect = world().instantiate(*explosion, hitPos, Quaternion::identity());
  effect.set_active(true);
  world().destroy(effect, kEffectSeconds);
}

Routine TracksControler::FireReload() {
  fire = false;
  co_await wait_seconds(kReloadSeconds);
  fire = true;
}

void TracksControler::describe(TypeBuilder<TracksControler>& t) {
  t.field("offsetL", &TracksControler::offsetL)
      .field("offsetR", &TracksControler::offsetR)
      .field("trackLeft", &TracksControler::trackLeft)
      .field("trackRight", &TracksControler::trackRight)
      .field("speed", &TracksControler::speed)
      .field("target", &TracksControler::target)
      .field("weaponRange", &TracksControler::weaponRange)
      .field("shoot_range", &TracksControler::shoot_range)
      .field("Distance", &TracksControler::Distance)
      .field("gunEnd", &TracksControler::gunEnd)
      .field("lightEff", &TracksControler::lightEff)
      .field("explosion", &TracksControler::explosion)
      .field("bulletOffset", &TracksControler::bulletOffset)
      .field("fire", &TracksControler::fire)
      .field("firingAudio", &TracksControler::firingAudio)
      .optional_field("Rig", &TracksControler::Rig)
      .field("vel", &TracksControler::vel)
      .field("Front", &TracksControler::Front)
      .field("Back", &TracksControler::Back)
      .field("turn", &TracksControler::turn)
      .field("time", &TracksControler::time)
      .routine("FireReload", &TracksControler::FireReload);
}

}  // namespace enemies
