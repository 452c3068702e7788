#pragma once
// A weapon of the player: owned flag, magazine and spare ammunition, fire
// rate, reload, damage, range and spread. A shot is a ray cast from the
// player's camera that damages what it hits, spawns an impact effect (the
// flesh one on colliders tagged "Flesh") and plays the shot sound.
//
// Its frame update runs only while the time scale and the frame time are
// above 0: "Reload" reloads, "Fire1" fires (held, unless `semiAuto`), and
// then the game's after-fire-button hook runs (automatic fire).
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics_world.h"

namespace kit {

class PlayerBody;

class WeaponBehavior : public engine::Component {
 public:
  static constexpr const char* kFleshTag = "Flesh";

  bool owned = false;
  int weaponNumber = 0;
  // Seconds from one shot to the next.
  float fireRate = 0.15f;
  int bulletsPerClip = 30;
  int bulletsLeft = 30;
  int ammo = 90;  // spare rounds outside the magazine
  float reloadTime = 2;
  float damage = 25;
  float range = 500;
  float spread = 0.5f;      // degrees, from the hip
  float zoomSpread = 0.05f; // degrees, zoomed in
  float force = 2;          // push on what is hit
  bool semiAuto = false;    // one shot per press
  bool silentShots = false; // soldiers do not hear these shots
  engine::LayerMask bulletMask = engine::kAllLayers;

  // The camera the shots leave from (the main camera's when unset), and the
  // player's body (found above the camera or in the scene when unset).
  engine::Ref<engine::Transform> cameraTransform;
  engine::Ref<PlayerBody> playerBody;
  engine::Ref<engine::GameObject> impactEffect;
  engine::Ref<engine::GameObject> fleshImpactEffect;
  engine::Ref<engine::AudioSource> audioSource;
  engine::AssetRef<engine::AudioClip> fireSnd;
  engine::AssetRef<engine::AudioClip> emptySnd;
  engine::AssetRef<engine::AudioClip> reloadSnd;
  // The weapon's icon, shown by the inventory when it is chosen.
  engine::AssetRef<engine::Sprite> weapon_img;

  // Working state.
  bool firing = false;
  bool reloading = false;
  float shootStartTime = -10;  // game time the last shot left
  int shotsFired = 0;

  // Fires one shot if the fire rate, the magazine and the weapon's state
  // allow it; an empty magazine clicks and starts a reload.
  void Fire();
  void Reload();
  bool can_fire() const;

  PlayerBody* player_body() const;
  engine::Transform* camera() const;

  static void describe(engine::TypeBuilder<WeaponBehavior>& t);
  void on_start() override;
  void on_update() override;
  void on_disable() override;

 private:
  engine::Routine ReloadRoutine();
  void shoot(engine::Transform& from);

  double nextFireTime_ = 0;
  bool warnedNoCamera_ = false;
};

}  // namespace kit
