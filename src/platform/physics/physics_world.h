#pragma once
// The physics subsystem of a world, and the small static API through which
// game code casts rays and spheres:
//
//   engine::RaycastHit hit;
//   if (engine::Physics::raycast(world(), origin, dir, hit, 500, mask)) ...
//
// Every cast takes a maximum distance and a layer mask; triggers are hit
// only when asked (QueryTriggers::collide) and disabled colliders never.
// All-hit casts return one hit per collider, nearest first; equal distances
// keep the order in which the colliders were enabled.
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/world.h"
#include "platform/physics/collision_world.h"
#include "platform/physics/colliders.h"

namespace engine {

struct RaycastHit {
  Vector3 point{};
  Vector3 normal{};
  float distance = 0;
  Collider* collider = nullptr;
  GameObject* object = nullptr;
  Transform* transform = nullptr;
};

enum class QueryTriggers { ignore, collide };

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
inline constexpr LayerMask kAllLayers{0xffffffffu};

// What the physics world knows of one collider (its own bookkeeping).
struct PhysicsRecord {
  enum class Kind { plain, mesh, mover };  // settled once per collider
  Collider* collider;
  std::uint64_t number;      // the order colliders joined in
  Kind kind = Kind::plain;
  physics::Shape shape;      // as last given to the body
  physics::Pose pose;        // as last given to or read from the body
  physics::Motion motion = physics::Motion::fixed;
  float mass = 1;
  bool use_gravity = true;
  int layer = 0;
  bool trigger = false;
  unsigned mesh_revision = 0;
  bool reported = false;     // a bad-input message was logged already
  bool queued = false;       // among the changed colliders
  bool every_step = false;   // synced every step
  bool rigid = false;        // its object carries a Rigidbody
  bool fields_changed = false;  // Collider::changed() since the last sync
  Vector3 scale{};           // the lossy scale the shape was made for
};

class PhysicsWorld : public Subsystem {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  // Casts. A zero or non-finite direction or origin logs an error and finds
  // nothing.
  bool raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float max_distance = kInfinity,
               LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::ignore);
  std::vector<RaycastHit> raycast_all(Vector3 origin, Vector3 direction, float max_distance = kInfinity,
                                      LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::ignore);
  // A sphere swept along the direction; colliders it starts in come first
  // with distance 0 and the normal facing back along the sweep.
  bool sphere_cast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float max_distance = kInfinity,
                   LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::ignore);
  std::vector<RaycastHit> sphere_cast_all(Vector3 origin, float radius, Vector3 direction,
                                          float max_distance = kInfinity, LayerMask mask = kAllLayers,
                                          QueryTriggers triggers = QueryTriggers::ignore);
  std::vector<Collider*> overlap_sphere(Vector3 center, float radius, LayerMask mask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::ignore);

  // Collisions (and trigger contacts) between the two colliders stop, or
  // start again. Casts are not affected.
  void ignore_collision(Collider& a, Collider& b, bool ignore = true);
  bool ignoring(const Collider& a, const Collider& b) const;

  Vector3 gravity() const;
  void set_gravity(Vector3 g);

  // Brings the bodies in line with their objects (pose, scale, shape, layer,
  // trigger flag, rigid-body settings). Runs before each physics step and
  // before the first cast of a frame. Only colliders that changed since are
  // pushed, in the order they changed (their object or a parent moved, their
  // layer changed, they were enabled, Collider::changed() was called); then
  // the colliders of rigid-body objects and those refused so far, in the
  // order the colliders joined. Resting colliders cost nothing.
  void sync();

  // Colliders that count as static level geometry (see Collider::nav_static).
  std::vector<Collider*> static_geometry() const;
  physics::CollisionWorld& bodies() { return bodies_; }

  // Subsystem hooks.
  void on_fixed_step(float dt) override;
  void on_frame(float dt) override;

  // Called by the components.
  void add(Collider& c);
  void remove(Collider& c);
  // Queues the collider for the next sync: its object changed, or with
  // `fields` its own fields did.
  void mark_changed(Collider& c, bool fields);
  void rigidbody_changed(const Rigidbody& rb, bool leaving);
  Collider* collider(physics::BodyId id) const;
  Vector3 velocity(const Rigidbody& rb) const;
  void set_velocity(Rigidbody& rb, Vector3 v);
  void add_force(Rigidbody& rb, Vector3 force, ForceMode mode);
  CharacterMover::Flags move(CharacterMover& mover, Vector3 displacement);

 private:
  using Kind = PhysicsRecord::Kind;
  using Record = PhysicsRecord;
  Record* record(const Collider& c) const { return c.record_; }
  static Kind kind_of(const Collider& c);
  Collider* body_collider(const Rigidbody& rb) const;
  physics::Motion motion_for(const Record& r) const;
  physics::QueryFilter filter(LayerMask mask, QueryTriggers triggers) const;
  RaycastHit to_hit(const physics::Hit& h) const;
  void report(Collider& c, const std::string& why);
  // The steps of one collider's sync.
  void sync_one(Record& r, bool full);
  bool shape_now(const Record& r, physics::Shape& shape, unsigned& revision) const;
  void make_body(Record& r);
  void retry(Record& r, bool shape_changed);
  bool push_shape(Record& r, physics::Shape&& shape, unsigned revision);
  void push_motion(Record& r);
  void push_flags(Record& r);
  void push_pose(Record& r);
  void drop_body(Collider& c);
  void file_every_step(Record& r);
  void dispatch_triggers();
  void ensure_synced();

  World& world_;
  physics::CollisionWorld bodies_;
  // Every collider in the physics world, by the order it joined. Refused
  // colliders (bad shape or pose) are kept with body 0 and retried each step
  // until their shape or pose changes.
  std::map<std::uint64_t, Record> records_;
  std::uint64_t next_number_ = 1;
  std::vector<Record*> changed_;   // since the last sync; null: removed since
  std::vector<Record*> syncing_;   // the list being synced (kept for its memory)
  std::map<std::uint64_t, Record*> every_step_;  // rigid-body objects' and refused colliders
  std::vector<Record*> every_step_pass_;
  std::map<physics::BodyId, Collider*> by_body_;
  std::uint64_t synced_frame_ = ~0ull;
};

// The static-like entry points of game code.
class Physics {
 public:
  static bool raycast(World& w, Vector3 origin, Vector3 direction, RaycastHit& hit, float max_distance = kInfinity,
                      LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::ignore) {
    return w.service<PhysicsWorld>().raycast(origin, direction, hit, max_distance, mask, triggers);
  }
  static std::vector<RaycastHit> raycast_all(World& w, Vector3 origin, Vector3 direction,
                                             float max_distance = kInfinity, LayerMask mask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::ignore) {
    return w.service<PhysicsWorld>().raycast_all(origin, direction, max_distance, mask, triggers);
  }
  static bool sphere_cast(World& w, Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                          float max_distance = kInfinity, LayerMask mask = kAllLayers,
                          QueryTriggers triggers = QueryTriggers::ignore) {
    return w.service<PhysicsWorld>().sphere_cast(origin, radius, direction, hit, max_distance, mask, triggers);
  }
  static std::vector<RaycastHit> sphere_cast_all(World& w, Vector3 origin, float radius, Vector3 direction,
                                                 float max_distance = kInfinity, LayerMask mask = kAllLayers,
                                                 QueryTriggers triggers = QueryTriggers::ignore) {
    return w.service<PhysicsWorld>().sphere_cast_all(origin, radius, direction, max_distance, mask, triggers);
  }
  static void ignore_collision(Collider& a, Collider& b, bool ignore = true) {
    a.world().service<PhysicsWorld>().ignore_collision(a, b, ignore);
  }
};

}  // namespace engine
