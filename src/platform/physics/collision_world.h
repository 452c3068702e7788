#pragma once
// The collision and dynamics world on Bullet: bodies with one shape each,
// casts with layer masks, pairs that ignore each other, triggers and rigid
// bodies stepped at a fixed step. Bullet stays behind the pimpl.
//
// Hit order: every all-hit query returns one hit per body, nearest first;
// equal distances keep the order in which the bodies were added.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics/physics_types.h"

namespace physics {

class CollisionWorld {
 public:
  CollisionWorld();
  ~CollisionWorld();
  CollisionWorld(const CollisionWorld&) = delete;
  CollisionWorld& operator=(const CollisionWorld&) = delete;

  // Adds a body; bad input (NaN pose, zero-size or empty shape, layer outside
  // 0..31, a dynamic mesh) gives kNoBody and the reason in *error.
  BodyId add(const BodyDesc& desc, std::string* error = nullptr);
  void remove(BodyId id);
  bool contains(BodyId id) const;
  size_t body_count() const;

  // Pose of the body's own frame (the shape's center is added on top).
  // Non-finite poses are refused with false.
  bool set_pose(BodyId id, const Pose& pose);
  Pose pose(BodyId id) const;
  bool set_shape(BodyId id, const Shape& shape, std::string* error = nullptr);
  void set_enabled(BodyId id, bool enabled);
  bool enabled(BodyId id) const;
  void set_trigger(BodyId id, bool trigger);
  bool is_trigger(BodyId id) const;
  void set_layer(BodyId id, int layer);
  int layer(BodyId id) const;
  void* user(BodyId id) const;

  // Dynamics. A kinematic body is moved only by set_pose.
  void set_motion(BodyId id, Motion motion);
  Motion motion(BodyId id) const;
  void set_mass(BodyId id, float mass);
  void set_use_gravity(BodyId id, bool use);
  void set_velocity(BodyId id, Vec3 velocity);
  Vec3 velocity(BodyId id) const;
  // Force and acceleration act over the next step only; impulse and
  // velocity change act at once.
  void add_force(BodyId id, Vec3 force, ForceMode mode = ForceMode::force);
  void set_gravity(Vec3 gravity);
  Vec3 gravity() const;

  // Collisions between the two bodies are switched off (or on again). Casts
  // are not affected; the capsule mover honours it.
  void set_ignore(BodyId a, BodyId b, bool ignore = true);
  bool ignoring(BodyId a, BodyId b) const;

  // One fixed step: simulates dynamic bodies, then refreshes trigger contacts.
  // dt <= 0 (time scale 0) changes nothing and reports no trigger event.
  void step(float dt);
  // Trigger events since the last call, in the order they happened. Each
  // step reports exits, then enters, then a stay for every pair in contact
  // (the entering ones included), each group ordered by body ids. A pair
  // counts only when one of its two bodies is not fixed. A body that is
  // disabled, made solid or removed leaves at once with an exit (a removed
  // body's user pointer is null in it).
  std::vector<TriggerEvent> take_trigger_events();
  // Recomputes trigger contacts without simulating (for a pose change or a
  // disable that should report at once).
  void refresh_triggers();

  // Casts. The direction need not be unit length; a zero or non-finite
  // direction, or a non-finite origin, is refused with false / no hits and a
  // message in *error. max_distance <= 0 finds nothing; infinity is capped at
  // kMaxQueryDistance.
  bool raycast(Vec3 origin, Vec3 direction, float max_distance, Hit& hit,
               const QueryFilter& filter = {}, std::string* error = nullptr) const;
  std::vector<Hit> raycast_all(Vec3 origin, Vec3 direction, float max_distance,
                               const QueryFilter& filter = {}, std::string* error = nullptr) const;
  // Every body touched by a sphere swept from origin; bodies that already
  // overlap the sphere at the start come first with distance 0 and normal
  // opposite to the sweep.
  std::vector<Hit> spherecast_all(Vec3 origin, float radius, Vec3 direction, float max_distance,
                                  const QueryFilter& filter = {}, std::string* error = nullptr) const;
  bool spherecast(Vec3 origin, float radius, Vec3 direction, float max_distance, Hit& hit,
                  const QueryFilter& filter = {}, std::string* error = nullptr) const;
  // Bodies overlapping a sphere, in add order.
  std::vector<BodyId> overlap_sphere(Vec3 center, float radius, const QueryFilter& filter = {}) const;

  // Moves a capsule body by a displacement, walking up steps and sliding
  // along walls; triggers, disabled bodies and ignored pairs do not block.
  MoveResult move_capsule(BodyId capsule, Vec3 displacement, const MoveSettings& settings);

  // World-space triangles of every body matching the predicate, for the
  // navigation bake.
  struct Triangles {
    std::vector<float> vertices;  // x, y, z
    std::vector<int> indices;
  };
  template <class Pred>
  Triangles collect_triangles(Pred&& keep) const {
    Triangles out;
    for (BodyId id : body_ids())
      if (keep(id)) append_triangles(id, out);
    return out;
  }
  std::vector<BodyId> body_ids() const;
  void append_triangles(BodyId id, Triangles& out) const;

  // Bullet itself, for the benchmarks that compare our layer with it.
  // Returns a btCollisionWorld*.
  void* native_world() const;

  struct Impl;  // defined next to the sources only

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace physics
