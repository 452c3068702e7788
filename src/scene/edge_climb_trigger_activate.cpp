#include "scene/edge_climb_trigger_activate.h"

namespace scene {

void EdgeClimbTriggerActivate::describe(engine::TypeBuilder<EdgeClimbTriggerActivate>& t) {
  t.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

// Nothing disables it again: once armed, the climb stays available.
void EdgeClimbTriggerActivate::on_trigger_enter(engine::Collider&) { triggerToActivate->set_enabled(true); }

}  // namespace scene
