#pragma once
// The game's content: registers every component type of the game and the
// two scenes (0: menu, 1: missions) with a world, built from the data files.
#include <filesystem>

namespace engine {
class World;
}

namespace content {

// The data folder: $LONGSHOT_DATA_DIR when set, else the data/ folder found
// next to the executable or above it, else "data".
std::filesystem::path data_dir();

// Registers the game's component types (once per process) and its scenes
// in this world.
void install(engine::World& world);

}  // namespace content
