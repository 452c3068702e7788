#pragma once
// Arms a climb volume. In our levels `triggerToActivate` is a box trigger on
// top of a climbable edge that starts disabled; this component sits on the
// approach trigger at the edge's foot, and the first collider that walks into
// the approach enables the climb volume for good.
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"

namespace scene {

class EdgeClimbTriggerActivate : public engine::Component {
 public:
  engine::Ref<engine::BoxCollider> triggerToActivate;

  static void describe(engine::TypeBuilder<EdgeClimbTriggerActivate>& t);
  void on_trigger_enter(engine::Collider& other) override;
};

}  // namespace scene
