#pragma once
// Plain value types of the collision world. They carry no Bullet type, so the
// engine layer and the benchmarks include them freely; the engine's own
// vector and quaternion convert to and from these at the component edge.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace physics {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return a * s; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline bool is_finite(Vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
// Unit vector along a; a zero or non-finite vector gives zero.
inline Vec3 normalized(Vec3 a) {
  float len = length(a);
  if (!(len > 1e-12f) || !std::isfinite(len)) return {};
  return a * (1.0f / len);
}

// Unit quaternion (x, y, z, w).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

inline bool is_finite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
inline Vec3 rotate(Quat q, Vec3 v) {
  Vec3 u{q.x, q.y, q.z};
  Vec3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

struct Pose {
  Vec3 position;
  Quat rotation;
};

enum class ShapeKind { box, sphere, capsule, mesh };

// A collision shape in its body's own space, already scaled. `center` offsets
// the shape from the body's pose.
struct Shape {
  ShapeKind kind = ShapeKind::box;
  Vec3 center;
  Vec3 half_extents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                  // sphere, capsule
  float height = 2.0f;                  // capsule: full height, caps included
  int axis = 1;                         // capsule: 0 = X, 1 = Y, 2 = Z
  std::vector<Vec3> vertices;           // mesh
  std::vector<uint32_t> indices;        // mesh: three per triangle
  Vec3 mesh_scale{1, 1, 1};             // mesh
};

// Static bodies never move by themselves (they follow their pose when it is
// set); kinematic bodies are moved by their owner and push dynamic ones;
// dynamic bodies are simulated.
enum class Motion { fixed, kinematic, dynamic };

struct BodyDesc {
  Shape shape;
  Pose pose;
  int layer = 0;           // 0 to 31
  bool trigger = false;    // reports overlaps, takes part in no collision
  bool enabled = true;
  Motion motion = Motion::fixed;
  float mass = 1.0f;       // dynamic bodies only
  bool use_gravity = true;
  void* user = nullptr;    // handed back in hits and trigger events
};

using BodyId = uint32_t;
inline constexpr BodyId kNoBody = 0;
inline constexpr uint32_t kAllLayers = 0xffffffffu;
// Casts asked for "no limit" stop here; the float sweep tests lose their
// precision far beyond it.
inline constexpr float kMaxQueryDistance = 100000.0f;

struct Hit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  BodyId body = kNoBody;
  void* user = nullptr;
};

struct QueryFilter {
  uint32_t layer_mask = kAllLayers;
  bool hit_triggers = false;
  bool hit_disabled = false;
};

enum class ForceMode { force, acceleration, impulse, velocity_change };

struct TriggerEvent {
  enum class Kind { enter, stay, exit };
  Kind kind;
  BodyId trigger;
  BodyId other;
  void* trigger_user;
  void* other_user;
};

struct MoveSettings {
  float step_offset = 0.3f;    // tallest ledge walked up without jumping
  float slope_limit = 45.0f;   // degrees: steeper ground is a wall
  float skin_width = 0.02f;    // gap kept to surfaces
  uint32_t layer_mask = kAllLayers;
};

struct MoveResult {
  Vec3 position;       // the capsule body's new position
  bool grounded = false;
  bool hit_side = false;
  bool hit_above = false;
};

// Checked before a shape reaches Bullet; an empty string means usable.
std::string validate(const Shape& shape);
std::string validate(const BodyDesc& desc);

}  // namespace physics
