#include "scene/scene_types.h"

#include "platform/engine/type_registry.h"
#include "scene/edge_climb_trigger_activate.h"
#include "scene/force_to_acessible_volume.h"
#include "scene/mouse_lock.h"
#include "scene/placeholder_behaviours.h"
#include "scene/spinners.h"

namespace scene {

void register_scene_types() {
  auto& r = engine::TypeRegistry::global();
  r.add<Rotate>("Rotate");
  r.add<Medi_box_Ro>("Medi_box_Ro");
  r.add<MouseLock>("MouseLock");
  r.add<ForceToAcessibleVolume>("ForceToAcessibleVolume");
  r.add<EdgeClimbTriggerActivate>("EdgeClimbTriggerActivate");
  r.add<Checking>("Checking");
  r.add<NewBehaviourScript>("NewBehaviourScript");
  r.add<OilTankerExplosion>("OilTankerExplosion");
}

}  // namespace scene
