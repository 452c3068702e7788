#pragma once
// The mission start: the cutscene director's component types, and the hook
// through which the menu's hand-over reaches the director's entries.
namespace engine {
class World;
}

namespace missions {

// Registers CutScene_Manager and LoadingBar (once per process is enough).
void register_mission_start_types();

// Connects the menu's hand-over of mission n to the director's entry:
// Start_scene for mission 1, Level2 ... Level8 for the others.
void install_mission_start(engine::World& world);

}  // namespace missions
