#pragma once
// Keeps a physics body inside a mission's play area. The allowed volume is a
// set of trigger colliders on layer `accesibleVolumeLayer`; when the body
// leaves them it is pulled back towards the point where it left, harder the
// farther it strays, up to `maxForce`.
//
// A body that starts outside is left alone until it has been inside once:
// the pull needs a known point on the volume to aim at.
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace scene {

class ForceToAcessibleVolume : public engine::Component {
 public:
  // Kept so scene data that sets it still loads; the pull is tuned by
  // `maxForce` and `distanceExponent` alone and does not read it.
  float forceMultiplier = 0;
  float maxForce = 0;
  float distanceExponent = 0;
  int accesibleVolumeLayer = 0;

  static void describe(engine::TypeBuilder<ForceToAcessibleVolume>& t);

  void on_start() override;
  void on_fixed_update() override;
  void on_trigger_stay(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

  bool outside_volume() const { return outsideVolume; }
  engine::Vector3 last_contact_position() const { return lastContanctPosition; }

 private:
  bool is_volume(const engine::Collider& c) const { return c.layer() == accesibleVolumeLayer; }
  engine::LayerMask volume_mask() const;

  engine::Vector3 lastContactNormal{};
  engine::Vector3 lastContanctPosition{};
  engine::Vector3 previousPosition{};
  bool outsideVolume = false;
  engine::Ref<engine::Rigidbody> rigidbody;
};

}  // namespace scene
