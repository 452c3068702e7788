#pragma once
// Physics components: colliders of four shapes, the rigid body and the
// character-style capsule mover. They live on scene objects and are kept in
// the world's PhysicsWorld; game code never sees Bullet.
//
// A collider's layer is its object's layer. Its shape is scaled by the
// object's lossy scale. A collider is static (it follows its object's
// transform when that moves) unless its object carries an enabled Rigidbody
// (the first collider of the object then becomes the simulated body, any
// others follow it) or it is a CharacterMover (moved by move()).
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/type_registry.h"
#include "platform/physics/physics_types.h"

namespace engine {

class PhysicsWorld;
struct PhysicsRecord;
class Rigidbody;

// Fields changed in place at run time (shape, trigger flag, center) reach
// the physics world at its next sync after changed() is called; writes
// through the field table (scene data, the console) call it themselves.
class Collider : public Component, public ObjectWatcher {
 public:
  bool is_trigger = false;
  Vector3 center{};
  // Counts as static level geometry for the navigation bake (when it is also
  // solid, enabled and on an object without a rigid body, mover or agent).
  bool nav_static = true;

  Collider() = default;
  Collider(const Collider& other);
  ~Collider() override;

  int layer() const;
  Rigidbody* attached_rigidbody() const;

  // The shape in the object's space, scaled; a shape that fails
  // physics::validate() keeps the collider out of every query and contact.
  virtual physics::Shape make_shape(Vector3 scale) const = 0;

  void changed();

  // For the physics world.
  physics::BodyId body() const { return body_; }
  void object_changed() override;

  static void describe(TypeBuilder<Collider>& t);

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  physics::BodyId body_ = physics::kNoBody;
  PhysicsRecord* record_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vector3 size{1, 1, 1};
  physics::Shape make_shape(Vector3 scale) const override;
  static void describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  physics::Shape make_shape(Vector3 scale) const override;
  static void describe(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // 0 = X, 1 = Y, 2 = Z
  physics::Shape make_shape(Vector3 scale) const override;
  static void describe(TypeBuilder<CapsuleCollider>& t);
};

// A triangle mesh. Static only: on a dynamic rigid body it is refused.
// After changing the vertices or triangles in place, call mesh_changed().
class MeshCollider : public Collider {
 public:
  std::vector<Vector3> vertices;
  std::vector<int> triangles;  // three vertex indices per triangle
  void mesh_changed() {
    ++revision_;
    changed();
  }
  unsigned revision() const { return revision_; }
  physics::Shape make_shape(Vector3 scale) const override;
  static void describe(TypeBuilder<MeshCollider>& t);

 private:
  unsigned revision_ = 0;
};

enum class ForceMode { force, acceleration, impulse, velocity_change };

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  bool use_gravity = true;
  bool is_kinematic = false;

  Vector3 velocity() const;
  void set_velocity(Vector3 v);
  // Force and acceleration act over the next physics step only (call it
  // every step for a steady push); impulse and velocity change act at once.
  void add_force(Vector3 force, ForceMode mode = ForceMode::force);

  static void describe(TypeBuilder<Rigidbody>& t);
  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
};

// The capsule that walks the player over level geometry: move() sweeps it,
// climbing ledges up to step_offset and sliding along walls and slopes
// steeper than slope_limit.
class CharacterMover : public CapsuleCollider {
 public:
  float step_offset = 0.3f;
  float slope_limit = 45.0f;  // degrees
  float skin_width = 0.02f;

  CharacterMover();

  struct Flags {
    bool below = false;  // standing on walkable ground
    bool sides = false;
    bool above = false;
  };
  // Moves the object by the displacement (world space, metres) and returns
  // what it touched. Outside a running physics world it moves nothing.
  Flags move(Vector3 displacement);
  bool is_grounded() const { return grounded_; }
  Flags last_flags() const { return flags_; }

  static void describe(TypeBuilder<CharacterMover>& t);

 private:
  bool grounded_ = false;
  Flags flags_;
};

// Registers every physics component type with its field table.
void register_physics_types();

}  // namespace engine
