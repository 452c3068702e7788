#pragma once
// An explosive object (a drum, a tank). When damage takes its hit points to
// zero it detonates once: after `damageDelay` it shows its effect, plays its
// sound and hurts and pushes every collider within `radius` that no
// obstruction shields, with damage falling off linearly with distance.
//
// A placed explosive (object-pool index 0) also leaves its wreck: when the
// blast loop reaches the last collider found it enables its mesh collider,
// shows `Explosionparticle` and runs the game's explosion hook. A pooled one
// (any other index) goes back to its pool (hidden) instead.
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/kit/damage.h"
#include "platform/physics/colliders.h"

namespace kit {

class ExplosiveObject : public engine::Component, public DamageReceiver {
 public:
  float hitPoints = 50;
  float explosionDamage = 200;
  float radius = 8;
  float blastForce = 15;
  float damageDelay = 0.2f;
  int objectPoolIndex = 0;
  // Layers that can shield a collider from the blast.
  engine::LayerMask obstructionMask = engine::kAllLayers;
  engine::Ref<engine::GameObject> explosionEffect;  // a template
  float effectLifetime = 5;
  engine::AssetRef<engine::AudioClip> explosionSound;
  engine::Ref<engine::GameObject> Explosionparticle;
  // The wreck's collider; the mesh collider on this object when unset.
  engine::Ref<engine::MeshCollider> meshCollider;

  // Working state.
  bool detonated = false;
  bool exploded = false;  // the blast has gone off
  int collidersHit = 0;   // colliders the blast found

  void ApplyDamage(float damage);
  void receive_damage(float amount) override { ApplyDamage(amount); }

  static void describe(engine::TypeBuilder<ExplosiveObject>& t);

 private:
  engine::Routine DetonationRoutine();
  void explode();
  bool shielded(engine::Vector3 centre, const engine::Collider& target) const;
  void leave_wreck();
};

}  // namespace kit
