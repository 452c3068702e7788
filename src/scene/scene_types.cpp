/*
 * Adds the scene components to the engine's global type registry, each under a string equal to its
 * class name.
 */
#include "scene/scene_types.h"

#include "platform/engine/type_registry.h"
#include "scene/cool_down.h"
#include "scene/edge_climb_trigger_activate.h"
#include "scene/force_to_acessible_volume.h"
#include "scene/mouse_lock.h"
#include "scene/placeholder_behaviours.h"
#include "scene/quality_setup.h"
#include "scene/skybox_replacer.h"
#include "scene/spinners.h"
#include "scene/twinkle.h"

namespace scene {

void register_scene_types() {
  auto& r = engine::TypeRegistry::global();
  // The string is the key for scene data, odd spellings such as ForceToAcessibleVolume included.
  // If a class is renamed, its string has to stay, or existing data no longer finds the type.
  r.add<Rotate>("Rotate");
  r.add<Medi_box_Ro>("Medi_box_Ro");
  r.add<twinkle>("twinkle");
  r.add<SkyboxReplacer>("SkyboxReplacer");
  r.add<QualitySetup>("QualitySetup");
  r.add<MouseLock>("MouseLock");
  r.add<ForceToAcessibleVolume>("ForceToAcessibleVolume");
  r.add<EdgeClimbTriggerActivate>("EdgeClimbTriggerActivate");
  r.add<CoolDown>("CoolDown");
  r.add<Checking>("Checking");
  r.add<NewBehaviourScript>("NewBehaviourScript");
  r.add<OilTankerExplosion>("OilTankerExplosion");
}

}  // namespace scene
