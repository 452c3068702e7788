#pragma once
// Scene data: scenes written as JSON files and built into the world.
//
//   {
//     "objects": [
//       { "name": "Canvas", "layer": 5, "children": [
//         { "name": "MainMenu", "shown": true, "position": [0, 0, 0],
//           "rotation": [0, 90, 0], "scale": [1, 1, 1], "tag": "Untagged",
//           "components": [
//             { "type": "Gamemanager", "enabled": true,
//               "fields": { "MainMenu": "Canvas/MainMenu", "Sens": 3 } } ] } ] } ]
//   }
//
// Every key is optional except "name" and "type". Field values go through
// the field tables: references name an object by its path from a top-level
// object of the file ("Canvas/MainMenu") or by a name that is unique in the
// file (objects outside the file are found through the world as a last
// resort); assets are named; lists are arrays. Rotation is in euler degrees.
//
// Loading runs in two passes: every object and component is made first, then
// the fields are set, so references may point forward in the file. The
// top-level objects of the load stay hidden until everything is in place, so
// no life-cycle call sees a half-filled component even outside a scene
// builder. Afterwards every required reference (a reference field not
// declared optional; for lists, every element) must be set.
//
// A load that fails (a missing or malformed file, an unknown key, object,
// component type or field, a value of the wrong kind, a required reference
// left unset) destroys every object it made, so the scene is left as it was
// before the call, and writes one error line to the log naming the file and
// the place in it, such as
//   menu.json: objects[3].components[0].fields.MainMenu: no object named "Menu"
// It never throws.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class World;
class Scene;
class Transform;
class GameObject;

// Loads a scene file into `scene`, which must be the scene new objects go to
// (the one a scene builder is filling, or the active scene). On failure
// returns false and, when `error` is given, stores the message there too.
bool load_scene_file(World& world, Scene& scene, const std::filesystem::path& file, std::string* error = nullptr);

// Loads a scene file under `parent` (prefab-like pieces of a scene).
bool load_scene_file_into(World& world, Transform& parent, const std::filesystem::path& file,
                          std::string* error = nullptr);

// The same from JSON text; `source` names it in messages.
bool load_scene_text(World& world, std::string_view text, std::string_view source, std::string* error = nullptr,
                     Transform* parent = nullptr);

// The same from parsed JSON.
bool load_scene_json(World& world, const nlohmann::json& root, std::string_view source, std::string* error = nullptr,
                     Transform* parent = nullptr);

}  // namespace engine
