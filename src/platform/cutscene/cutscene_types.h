#pragma once
// Registers the cutscene player's component type, and the asset factory
// that reads timelines from their files on first use.
#include <filesystem>

namespace engine {
class World;
}

namespace cutscene {

void register_cutscene_types();

// Scene data names a timeline by its file's name without ".json" ("intro");
// the file is read from `folder` the first time a scene names it. A file
// that is missing or has an error is logged, naming the file and the place
// in it, and the scene that named it fails to load (no asset of that name).
void add_timeline_factory(engine::World& world, const std::filesystem::path& folder);

}  // namespace cutscene
