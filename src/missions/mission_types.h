#pragma once
// Registers the mission scene's components (mission controller, level
// manager, soldier spawner) with the engine's type registry.
namespace missions {
void register_mission_types();
}
