#pragma once
// The tracked vehicle: scrolls the textures of its two tracks every frame
// and, while its range test holds (`shoot_range` > `Distance`), turns to its
// target and shoots along the world's forward axis from its gun end, with
// the gun's bullet drop, impact effect, flash and sound.
//
// The range test sets `fire` again before every shot, so the 4-second
// reload never holds the vehicle back. Its muzzle flash goes out like the
// gun's: each hit sets the flash counter to 2 frames and the frame update
// counts it down.
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/rendering.h"
#include "platform/physics/colliders.h"

namespace enemies {

class TracksControler : public engine::Component {
 public:
  static constexpr float kReloadSeconds = 4;
  static constexpr float kEffectSeconds = 3;

  engine::Ref<engine::Renderer> trackLeft;
  engine::Ref<engine::Renderer> trackRight;
  engine::Ref<engine::Transform> target;
  float weaponRange = 0;
  float shoot_range = 20;
  float Distance = 0;
  engine::Ref<engine::Transform> gunEnd;
  engine::Ref<engine::Light> lightEff;
  engine::Ref<engine::GameObject> explosion;
  engine::Ref<engine::AudioSource> firingAudio;
  // Declared by the scene; the vehicle's behaviour does not use them.
  engine::Ref<engine::Rigidbody> Rig;
  engine::Vector3 vel{};
  bool Front = false;
  bool Back = false;
  bool turn = true;
  float time = 0;  // flash counter, in frames

  float offset_left() const { return offsetL; }
  float offset_right() const { return offsetR; }
  float bullet_offset() const { return bulletOffset; }
  bool ready() const { return fire; }

  void Look();
  void Fire();
  void Explosion(engine::Vector3 hitPos);
  engine::Routine FireReload();

  static void describe(engine::TypeBuilder<TracksControler>& t);
  void on_update() override;

 private:
  void scroll(engine::Renderer& track, float offset);

  float offsetL = 0;
  float offsetR = 0;
  float speed = 5;
  float bulletOffset = 0;
  bool fire = true;
  bool warnedNoMaterial_ = false;
};

}  // namespace enemies
