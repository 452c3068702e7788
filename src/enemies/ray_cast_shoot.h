#pragma once
// The ray-cast gun. While "Fire1" is held it shoots from the centre of
// `fpsCam`'s view: a first cast finds the distance, the aim drops by
// distance / 10000 per unit forward, and a second, lowered cast places the
// impact effect, flashes the light and plays the shot. After a hit it needs
// 4 seconds before it can hit again.
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/rendering.h"

namespace enemies {

class RayCastShoot : public engine::Component {
 public:
  static constexpr float kReloadSeconds = 4;
  static constexpr float kEffectSeconds = 3;

  float weaponRange = 32000;
  engine::Ref<engine::Camera> fpsCam;
  engine::Ref<engine::Light> lightEff;
  engine::Ref<engine::GameObject> explosion;
  engine::Ref<engine::AudioSource> firingAudio;
  engine::Ref<engine::Transform> gunEnd;  // declared by the scene, not used

  float flash_frames() const { return time; }
  float bullet_offset() const { return bulletOffset; }
  bool ready() const { return fire; }

  void Explosion(engine::Vector3 hitPos);
  engine::Routine FireReload();

  static void describe(engine::TypeBuilder<RayCastShoot>& t);
  void on_start() override;
  void on_update() override;

 private:
  float time = 0;  // flash counter, in frames
  float bulletOffset = 0;
  bool fire = true;
};

}  // namespace enemies
