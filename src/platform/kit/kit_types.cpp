/*
 * Enters the kit's component classes in the engine's global type registry, each under its class
 * name.
 */
#include "platform/kit/kit_types.h"

#include "platform/engine/type_registry.h"
#include "platform/kit/camera_control.h"
#include "platform/kit/character_damage.h"
#include "platform/kit/explosive_object.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_walker.h"
#include "platform/kit/waypoint_group.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"

namespace kit {

// Run this before anything looks a kit type up by name. A new component needs its header included
// above, since its full class must be known here, and a line below; renaming a string breaks data
// that uses the old name.
void register_kit_types() {
  auto& r = engine::TypeRegistry::global();
  r.add<PlayerBody>("PlayerBody");
  r.add<PlayerWalker>("PlayerWalker");
  r.add<MouseLook>("MouseLook");
  r.add<CameraControl>("CameraControl");
  r.add<WeaponBehavior>("WeaponBehavior");
  r.add<WeaponInventory>("WeaponInventory");
  r.add<Npc>("Npc");
  r.add<NpcRegistry>("NpcRegistry");
  r.add<NpcSpawner>("NpcSpawner");
  r.add<NpcWeapon>("NpcWeapon");
  r.add<WaypointGroup>("WaypointGroup");
  r.add<CharacterDamage>("CharacterDamage");
  r.add<ExplosiveObject>("ExplosiveObject");
}

}  // namespace kit
