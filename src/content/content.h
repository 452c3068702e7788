#pragma once
// The game's content: registers every component type of the game and the
// two scenes (0: menu, 1: missions) with a world, built from the data files.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {
class World;
class Transform;
}

namespace content {

// The data folder: $LONGSHOT_DATA_DIR when set, else the data/ folder found
// next to the executable or above it, else "data".
std::filesystem::path data_dir();

// Registers the game's component types (once per process), the asset
// factories, the game settings from data/config and the scenes in this world.
void install(engine::World& world);

// Reads the external links (data/config/links.json) into the game's links.
// A missing or malformed file, or a link that is not a string, is logged
// naming the file and key; the links concerned stay empty (opening an empty
// link is refused and logged). Returns whether everything was read.
bool load_links(engine::World& world, const std::filesystem::path& file);

// Loads one mission level file's text under `parent` (its slot in the
// mission scene), with the prefab placements expanded (content/prefabs.h)
// from data/prefabs. Like every scene load, a failure
// leaves `parent` as it was, logs "Scene data not loaded: " and the message
// naming `source` and the place, and returns false.
bool load_level_text(engine::World& world, std::string_view text, std::string_view source, engine::Transform& parent,
                     std::string* error = nullptr);

// Loads what the level file `file` draws under `parent` (a cutscene set's
// LevelBackdrop, level_backdrop.h): the level with its prefabs expanded as
// above, less every component that does not draw. A failure is handled as
// above.
bool load_level_backdrop(engine::World& world, const std::filesystem::path& file, engine::Transform& parent,
                         std::string* error = nullptr);

}  // namespace content
