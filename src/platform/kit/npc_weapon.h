#pragma once
// An NPC's weapon. Its fire operation aims by itself, at the point the
// owning NPC wants shot (its aim source, or its Npc target), and decides
// whether a shot leaves: at most one per call, none while it reloads or
// before its fire rate allows. A shot that leaves is a ray cast with some
// inaccuracy that damages what it hits, the player's body included.
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace kit {

class NpcWeapon : public engine::Component {
 public:
  float damage = 10;
  float fireRate = 0.3f;  // least seconds between shots
  float range = 100;
  float inaccuracy = 2;   // degrees
  int bulletsPerClip = 30;
  int bulletsLeft = 30;
  float reloadTime = 2.5f;
  float force = 2;
  // Where shots leave; the owner's origin raised by `muzzleHeight` when unset.
  engine::Ref<engine::Transform> muzzle;
  float muzzleHeight = 1.5f;
  engine::LayerMask bulletMask = engine::kAllLayers;
  engine::Ref<engine::AudioSource> audioSource;
  engine::AssetRef<engine::AudioClip> fireSnd;
  engine::AssetRef<engine::AudioClip> reloadSnd;
  engine::Ref<engine::GameObject> impactEffect;

  // Working state.
  bool reloading = false;
  int shotsFired = 0;

  void Fire();

  static void describe(engine::TypeBuilder<NpcWeapon>& t);
  void on_disable() override;

 private:
  engine::Routine ReloadRoutine();
  double nextShotTime_ = 0;
};

}  // namespace kit
