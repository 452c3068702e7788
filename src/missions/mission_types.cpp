/*
 * Adds the three component types to the process-wide registry, each under its class name, in one
 * call.
 */
#include "missions/mission_types.h"

#include "missions/game_controller.h"
#include "missions/level_manager.h"
#include "missions/mission_spawner.h"

namespace missions {

void register_mission_types() {
  auto& r = engine::TypeRegistry::global();
  r.add<GameController>("GameController");
  r.add<LevelManager>("LevelManager");
  r.add<MissionSpawner>("MissionSpawner");
}

}  // namespace missions
