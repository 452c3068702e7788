#pragma once
// Prefabs of the mission levels: an object of a level file may be a copy of a
// prefab (data/prefabs/NAME.json) instead of spelling out its components:
//
//   { "prefab": "soldier", "name": "Soldier1", "position": [4, 0, 12],
//     "overrides": { "CharacterDamage": { "hitPoints": 120 } } }
//
// The copy takes the prefab's object whole and then the placement's own
// "name", "position", "rotation", "scale", "shown", "tag", "layer" and
// "comment"; "overrides" merges fields into the prefab's first component of
// each named type; "components" and "children" of the placement are added
// after the prefab's own. A prefab is changed in one place for every level.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace content {

// Prefab objects by name.
using Prefabs = std::map<std::string, nlohmann::json, std::less<>>;

// Reads every data/prefabs/*.json (`{"object": {...}}`); false and a message
// naming the file on the first bad one.
bool load_prefabs(const std::filesystem::path& folder, Prefabs& prefabs, std::string* error);

// Replaces every placement in `root["objects"]` (at any depth) by its prefab
// copy. False and a message naming `source` and the place, such as
// `mission1.json: objects[2].children[0].prefab: no prefab named "soldir"`.
bool expand_prefabs(nlohmann::json& root, const Prefabs& prefabs, std::string_view source, std::string* error);

}  // namespace content
