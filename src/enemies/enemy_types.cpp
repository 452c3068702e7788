/*
 * Adds the four enemy and weapon components to the global type registry under strings that match
 * their class names, so lookups must use those spellings.
 */
#include "enemies/enemy_types.h"

#include "enemies/enemy_ai.h"
#include "enemies/ray_cast_shoot.h"
#include "enemies/sniper_scope_range.h"
#include "enemies/tracks_controler.h"
#include "platform/engine/type_registry.h"

namespace enemies {

void register_enemy_types() {
  auto& r = engine::TypeRegistry::global();
  r.add<EnemyAI>("EnemyAI");
  r.add<RayCastShoot>("RayCastShoot");
  r.add<TracksControler>("TracksControler");
  r.add<Sniper_ScopeRange>("Sniper_ScopeRange");
}

}  // namespace enemies
