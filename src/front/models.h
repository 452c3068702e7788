#pragma once
// The game's models, built in code from primitives: what a MeshRenderer
// names in `mesh_name` (scene data: "mesh": "named", "mesh_name": "crate").
// Each model is authored at its natural size in metres; the renderer fits
// its authored box onto the renderer's box (`mesh_center`, `mesh_size`), so
// a scene sizes a building or a wall by that box. docs/scene-data.md lists
// the names.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "front/meshes.h"
#include "platform/engine/math.h"
#include "platform/engine/rendering.h"

namespace front {

// The moving parts of a jointed model. Static models are all `root`.
enum class Bone { root, torso, head, arm_left, arm_right, weapon, leg_left, leg_right };
inline constexpr size_t kBones = 8;

// How a surface is patterned in the fragment shader, on top of its colours.
enum class Pattern {
  none,
  ground,  // grass and earth patches in world space
  track,   // tread plates that scroll with the material's texture offset
  wood,    // planks
  brick,   // courses of blocks
};

struct ModelPart {
  Bone bone = Bone::root;
  engine::Vector3 pivot{};  // the joint, in model space
  MeshData mesh;
};

struct Model {
  std::string name;
  std::vector<ModelPart> parts;
  Pattern pattern = Pattern::none;
  engine::Bounds box;  // around the rest pose, fitted onto the renderer's box
  bool jointed = false;  // animated as a soldier
};

// The model of that name, or nullptr for a name the front end does not know
// (then the renderer draws the plain box and logs the name once).
const Model* find_model(std::string_view name);
// Every model name, in a fixed order.
std::vector<std::string> model_names();

}  // namespace front
