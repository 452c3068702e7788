#pragma once
// The player's weapon as held in view: where it sits in the camera's frame
// (low on the right, its barrel along the line of sight so it points at the
// crosshair), how it moves (a sway while walking, a kick back and up with
// each shot, a dip while reloading), and the gloved hands holding it. Pure
// arithmetic on the motion it is given, so the pose is the same every time.
#include "front/meshes.h"
#include "front/models.h"
#include "front/render_math.h"

namespace front {

// What moves the weapon this frame.
struct ViewModelMotion {
  float walk = 0;        // 0 standing .. 1 at full walking pace
  float walk_phase = 0;  // radians, advancing with the distance walked
  float kick = 0;        // 1 at the shot, back to 0 as the recoil settles
  float reload = 0;      // 0 ready .. 1 lowered for the reload
  float time = 0;        // seconds, for the slow breathing drift
};

// How long a shot's recoil lasts, and how far a step carries the sway.
inline constexpr float kViewKickSeconds = 0.16f;
inline constexpr float kViewSwayPerMetre = 2.4f;  // radians of walk_phase per metre walked

// The kick of a shot `since` seconds ago: 1 at the shot, easing to 0.
float view_kick(float since_shot);

// The weapon's grip (the model's origin) in camera space, turned by the motion.
Mat4 view_model_pose(const ViewModelMotion& motion);

// Where the weapon's muzzle is in its own model space: the front of its box.
engine::Vector3 muzzle_of(const Model& gun);

// Two gloved hands and sleeves holding the weapon: the right on the grip,
// the left under the fore-end. In the gun's model space; made once per model.
const MeshData& view_model_hands(const Model& gun);

}  // namespace front
