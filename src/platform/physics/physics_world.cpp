/*
 * Mirrors the engine's colliders into the collision world and brings the simulation's results back
 * to their objects. Each joined collider has a record of what was last handed to its body, and a
 * sync compares the collider with that record and passes on only the differences. A fixed step
 * syncs, simulates, copies the poses of dynamic bodies to their transforms and then sends trigger
 * messages, in that order. Casts sync at most once per frame, while calls on a single body or
 * mover sync just that collider first. Records are held by raw pointer in several queues, so a
 * collider that leaves has to be blanked out of each of them.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

physics::Vec3 to_physics(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 to_engine(physics::Vec3 v) { return {v.x, v.y, v.z}; }
physics::Quat to_physics(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Quaternion to_engine(physics::Quat q) { return {q.x, q.y, q.z, q.w}; }

// Exact comparison, but mesh vertices and indices are compared by count only. A mesh edited
// without changing its counts looks the same here, which is why shape_now checks the mesh revision
// first.
bool same_shape(const physics::Shape& a, const physics::Shape& b) {
  auto eq = [](physics::Vec3 u, physics::Vec3 v) { return u.x == v.x && u.y == v.y && u.z == v.z; };
  return a.kind == b.kind && eq(a.center, b.center) && eq(a.half_extents, b.half_extents) && a.radius == b.radius &&
         a.height == b.height && a.axis == b.axis && eq(a.mesh_scale, b.mesh_scale) &&
         a.vertices.size() == b.vertices.size() && a.indices.size() == b.indices.size();
}

// Within a hair: transforms read back through a parent chain do not round-trip exactly.
bool same_pose(const physics::Pose& a, const physics::Pose& b) {
  // The tolerance is absolute up to 1 and relative beyond it: 0.0001 at x = 0.5, but 0.05 at x =
  // 500. A NaN fails the comparison, so a non-finite pose counts as changed and reaches set_pose,
  // which refuses it.
  auto near = [](float u, float v) { return std::fabs(u - v) <= 1e-4f * std::max(1.0f, std::fabs(u)); };
  // q and -q are the same rotation, hence the absolute value of the dot product. The limit of 1 -
  // 1e-6 lets through a turn of about 0.16 degrees.
  return near(a.position.x, b.position.x) && near(a.position.y, b.position.y) && near(a.position.z, b.position.z) &&
         std::fabs(a.rotation.x * b.rotation.x + a.rotation.y * b.rotation.y + a.rotation.z * b.rotation.z +
                   a.rotation.w * b.rotation.w) > 1 - 1e-6f;
}

physics::Pose pose_of(const Transform& t) { return {to_physics(t.position()), to_physics(t.rotation())}; }

bool has_mover_or_body(const GameObject& o) {
  return o.get_component_in_parent<Rigidbody>() || o.get_component_in_parent<CharacterMover>();
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {}

// The colliders can outlive this world, so each is detached here; otherwise it would keep pointers
// to a dead world and a dead record, and its transform would go on notifying it.
PhysicsWorld::~PhysicsWorld() {
  for (auto& [number, r] : records_) {
    Collider& c = *r.collider;
    c.transform().unwatch(c);
    c.world_ = nullptr;
    c.body_ = physics::kNoBody;
    c.record_ = nullptr;
  }
}

// Null for an id whose body is gone. dispatch_triggers relies on this to notice colliders that
// left while events were being handled.
Collider* PhysicsWorld::collider(physics::BodyId id) const {
  auto it = by_body_.find(id);
  return it == by_body_.end() ? nullptr : it->second;
}

// Logs a collider's trouble once, not at every step it lasts. The flag is cleared when a body is
// made or a changed shape or pose is accepted, so a later failure is logged again.
void PhysicsWorld::report(Collider& c, const std::string& why) {
  Record* r = record(c);
  if (r && r->reported) return;
  if (r) r->reported = true;
  world_.log().error(c.type_name() + " on " + c.game_object().path() + ": " + why +
                     "; it takes no part in physics until fixed");
}

// The casts run only until the collider has a record; after that the stored kind answers.
PhysicsWorld::Kind PhysicsWorld::kind_of(const Collider& c) {
  if (c.record_) return c.record_->kind;
  if (dynamic_cast<const CharacterMover*>(&c)) return Kind::mover;
  if (dynamic_cast<const MeshCollider*>(&c)) return Kind::mesh;
  return Kind::plain;
}

// Picks the one collider that is simulated for a rigid body: the first enabled plain collider that
// is not a trigger, or else the first enabled plain trigger. Mesh colliders and movers are never
// picked. The answer can change whenever a sibling is enabled, disabled or turned into a trigger,
// so it is worked out anew at each call.
Collider* PhysicsWorld::body_collider(const Rigidbody& rb) const {
  Collider* fallback = nullptr;
  for (const auto& component : rb.game_object().components()) {
    auto* c = dynamic_cast<Collider*>(component.get());
    if (!c || !c->is_active_and_enabled() || kind_of(*c) != Kind::plain) continue;
    if (!c->is_trigger) return c;
    if (!fallback) fallback = c;
  }
  return fallback;
}

// With a non-kinematic rigid body on an object that has a solid box and a trigger sphere, the box
// becomes dynamic and the sphere kinematic. Only one body per object is simulated, and the others
// are moved after it by their pose.
physics::Motion PhysicsWorld::motion_for(const Record& r) const {
  if (r.kind == Kind::mover) return physics::Motion::kinematic;
  if (!r.rigid) return physics::Motion::fixed;
  const Collider& c = *r.collider;
  Rigidbody* rb = c.attached_rigidbody();
  // A disabled rigid body still leaves r.rigid set, so its colliders stay in the every-step pass
  // but rest as fixed bodies.
  if (!rb || !rb->is_active_and_enabled()) return physics::Motion::fixed;
  if (body_collider(*rb) == &c) return rb->is_kinematic ? physics::Motion::kinematic : physics::Motion::dynamic;
  return physics::Motion::kinematic;  // follows the simulated collider's object
}

// ---- joining and leaving --------------------------------------------------------

void PhysicsWorld::add(Collider& c) {
  // A collider that already has a record is being enabled again: its body is switched back on and
  // everything that changed in the meantime is compared in full.
  if (Record* r = record(c)) {
    if (c.body_ != physics::kNoBody) bodies_.set_enabled(c.body_, true);
    sync_one(*r, true);
    return;
  }
  // Numbers only grow, so they give the order of joining. The collider and the queues keep
  // pointers to the record, so records_ must be a container that does not move its elements.
  const std::uint64_t number = next_number_++;
  Record& r = records_.emplace(number, Record{&c, number}).first->second;
  // This must come before c.record_ is set: kind_of answers from the record once there is one, and
  // would return the kind that has not been filled in yet.
  r.kind = kind_of(c);
  r.rigid = c.attached_rigidbody() != nullptr;
  c.record_ = &r;
  c.world_ = this;
  c.transform().watch(c);
  make_body(r);
  // Filed after make_body, because whether the body was refused decides if the collider is looked
  // at every step.
  file_every_step(r);
}

// A body for the collider as it is now; a refusal is reported and the
// record waits with body 0.
void PhysicsWorld::make_body(Record& r) {
  Collider& c = *r.collider;
  Transform& t = c.transform();
  // The record is filled in before the body is tried, so even after a refusal it holds the shape
  // and pose that failed, and retry can tell whether either has changed since.
  r.scale = t.lossy_scale();
  r.shape = c.make_shape(r.scale);
  if (r.kind == Kind::mesh) r.mesh_revision = static_cast<MeshCollider&>(c).revision();
  r.pose = pose_of(t);
  r.motion = motion_for(r);
  r.layer = c.layer();
  r.trigger = c.is_trigger;
  physics::BodyDesc d;
  d.shape = r.shape;
  d.pose = r.pose;
  d.layer = r.layer;
  d.trigger = r.trigger;
  d.motion = r.motion;
  // Without a rigid body the description keeps its defaults, mass 1 and gravity on, and the record
  // takes the same values.
  if (Rigidbody* rb = c.attached_rigidbody()) {
    d.mass = rb->mass;
    d.use_gravity = rb->use_gravity;
  }
  r.mass = d.mass;
  r.use_gravity = d.use_gravity;
  d.user = &c;
  std::string why;
  c.body_ = bodies_.add(d, &why);
  if (c.body_ == physics::kNoBody) {
    report(c, why);
    return;
  }
  r.reported = false;
  by_body_[c.body_] = &c;
}

void PhysicsWorld::remove(Collider& c) {
  Record* r = record(c);
  if (!r) return;
  // Entries are replaced by null instead of erased, because sync may be looping over these lists
  // when a collider leaves; erasing would shift the elements under the loop. Its loops skip the
  // nulls.
  drop_body(c);
  if (r->queued) std::replace(changed_.begin(), changed_.end(), r, static_cast<Record*>(nullptr));
  every_step_.erase(r->number);
  std::replace(every_step_pass_.begin(), every_step_pass_.end(), r, static_cast<Record*>(nullptr));
  std::replace(syncing_.begin(), syncing_.end(), r, static_cast<Record*>(nullptr));
  c.transform().unwatch(c);
  c.world_ = nullptr;
  c.record_ = nullptr;
  // Last, since r points into records_ and is dead after this.
  records_.erase(r->number);
}

// Takes the body away but leaves the record, so the collider can get a new body later. The id must
// leave by_body_ too, or trigger events still waiting would find a collider for a body that is
// gone.
void PhysicsWorld::drop_body(Collider& c) {
  if (c.body_ == physics::kNoBody) return;
  bodies_.remove(c.body_);
  by_body_.erase(c.body_);
  c.body_ = physics::kNoBody;
}

// A rigid body joined or left an object, or was enabled or disabled: its
// colliders' motion is settled again at the next sync, and from then on
// every step while the object carries one.
void PhysicsWorld::rigidbody_changed(const Rigidbody& rb, bool leaving) {
  // A leaving rigid body can still be among the components, so it is skipped by address. If the
  // object has a second one that is not destroyed, the colliders still count as carried.
  const GameObject& o = rb.game_object();
  bool carries = false;
  for (const auto& component : o.components())
    if (auto* other = dynamic_cast<const Rigidbody*>(component.get()))
      if (!other->destroyed() && !(leaving && other == &rb)) carries = true;
  for (const auto& component : o.components())
    if (auto* c = dynamic_cast<Collider*>(component.get()))
      if (Record* r = record(*c)) {
        // Set before filing, which reads it. When the last rigid body leaves, a collider with a
        // body drops out of the every-step pass, so only the mark below gets its motion set back
        // to fixed.
        r->rigid = carries;
        file_every_step(*r);
        mark_changed(*c, true);
      }
}

// A record is queued once, at the place of its first change, and the marks add up: a move followed
// by a field change gives one entry with a full look.
void PhysicsWorld::mark_changed(Collider& c, bool fields) {
  Record* r = record(c);
  if (!r) return;
  r->fields_changed = r->fields_changed || fields;
  if (r->queued) return;
  r->queued = true;
  changed_.push_back(r);
}

// Colliders of rigid-body objects follow their body and their siblings, and
// refused ones wait for a fix: both are looked at every step.
void PhysicsWorld::file_every_step(Record& r) {
  const bool every = r.collider->body_ == physics::kNoBody || r.rigid;
  if (every == r.every_step) return;
  r.every_step = every;
  if (every) every_step_.emplace(r.number, &r);
  else every_step_.erase(r.number);
}

// ---- one collider ---------------------------------------------------------------

// `full` looks at the collider's own fields too; otherwise only its object
// changed, and the shape is looked at only when the scale did.
void PhysicsWorld::sync_one(Record& r, bool full) {
  Collider& c = *r.collider;
  if (!c.is_active_and_enabled()) return;  // enabling it again syncs it
  r.fields_changed = false;
  physics::Shape shape;
  unsigned revision = r.mesh_revision;
  const Vector3 scale = c.transform().lossy_scale();
  const bool look = full || c.body_ == physics::kNoBody || scale != r.scale;
  // Stored before shape_now runs, since that builds the shape from r.scale.
  r.scale = scale;
  const bool shape_changed = look && shape_now(r, shape, revision);
  // After a refused shape the body is gone, so motion, flags and pose are pushed only when the
  // shape was unchanged or accepted.
  if (c.body_ == physics::kNoBody) {
    retry(r, shape_changed);
  } else if (!shape_changed || push_shape(r, std::move(shape), revision)) {
    push_motion(r);
    push_flags(r);
    push_pose(r);
  }
  // The body may have been gained or lost above. A refused collider that now has one leaves the
  // every-step pass unless it belongs to a rigid body, and one that just lost its body enters it.
  file_every_step(r);
}

// Whether the shape differs from the body's; fills `shape` when it does.
bool PhysicsWorld::shape_now(const Record& r, physics::Shape& shape, unsigned& revision) const {
  const Collider& c = *r.collider;
  const Vector3 s = r.scale;
  if (r.kind == Kind::mesh) {
    // Copying a level mesh every sync would be costly: compare its outline.
    const auto& mesh = static_cast<const MeshCollider&>(c);
    revision = mesh.revision();
    // The two temporary shapes differ in their center only, so same_shape compares just that. The
    // center is scaled first: (0, 1, 0) at scale 2 is compared as (0, 2, 0). Vertices moved in
    // place with equal counts are noticed only through the revision.
    const bool changed = revision != r.mesh_revision || mesh.vertices.size() != r.shape.vertices.size() ||
                         mesh.triangles.size() != r.shape.indices.size() || s.x != r.shape.mesh_scale.x ||
                         s.y != r.shape.mesh_scale.y || s.z != r.shape.mesh_scale.z ||
                         !same_shape(
                             physics::Shape{r.shape.kind, {c.center.x * s.x, c.center.y * s.y, c.center.z * s.z}},
                             physics::Shape{r.shape.kind, r.shape.center});
    if (changed) shape = c.make_shape(s);
    return changed;
  }
  shape = c.make_shape(s);
  return !same_shape(shape, r.shape);
}

// Refused before: try again once the shape or the pose has changed (bit for
// bit, so a NaN pose is not retried every step).
void PhysicsWorld::retry(Record& r, bool shape_changed) {
  const physics::Pose now = pose_of(r.collider->transform());
  // Pose is seven floats without padding, so comparing bytes is sound. With == a NaN would differ
  // from itself and the same bad pose would be tried at every step.
  if (!shape_changed && std::memcmp(&now, &r.pose, sizeof now) == 0) return;
  make_body(r);
}

bool PhysicsWorld::push_shape(Record& r, physics::Shape&& shape, unsigned revision) {
  Collider& c = *r.collider;
  // Stored even if it is then refused, so that retry waits for a shape different from the one that
  // failed.
  r.shape = std::move(shape);
  r.mesh_revision = revision;
  std::string why;
  if (!bodies_.set_shape(c.body_, r.shape, &why)) {
    report(c, why);
    drop_body(c);
    return false;
  }
  r.reported = false;
  return true;
}

void PhysicsWorld::push_motion(Record& r) {
  Collider& c = *r.collider;
  const physics::Motion motion = motion_for(r);
  if (motion != r.motion) {
    bodies_.set_motion(c.body_, motion);
    r.motion = motion;
  }
  // Mass and gravity belong to the rigid body; without one the body keeps what it had.
  Rigidbody* rb = r.rigid ? c.attached_rigidbody() : nullptr;
  if (!rb) return;
  if (rb->mass != r.mass) {
    // A mass that is zero, negative or infinite is not passed on, and the body keeps its earlier
    // one. The record still takes the value, so a mass of -1 is not handled again at the next
    // step.
    if (rb->mass > 0 && std::isfinite(rb->mass)) bodies_.set_mass(c.body_, rb->mass);
    else report(c, "rigid body mass must be a positive number");
    r.mass = rb->mass;
  }
  if (rb->use_gravity != r.use_gravity) {
    bodies_.set_use_gravity(c.body_, rb->use_gravity);
    r.use_gravity = rb->use_gravity;
  }
}

void PhysicsWorld::push_flags(Record& r) {
  Collider& c = *r.collider;
  const int layer = c.layer();
  if (layer != r.layer) {
    bodies_.set_layer(c.body_, layer);
    r.layer = layer;
  }
  if (c.is_trigger != r.trigger) {
    bodies_.set_trigger(c.body_, c.is_trigger);
    r.trigger = c.is_trigger;
  }
}

void PhysicsWorld::push_pose(Record& r) {
  Collider& c = *r.collider;
  const physics::Pose pose = pose_of(c.transform());
  // The record keeps the old pose here, so slow drift adds up instead of getting lost. At x = 10
  // the tolerance is 0.001: moves of 0.0004 are skipped twice, and the third, 0.0012 from the
  // recorded pose, is pushed.
  if (same_pose(pose, r.pose)) return;
  if (bodies_.set_pose(c.body_, pose)) {
    r.pose = pose;
    r.reported = false;
  } else {
    // The body stays at its last good pose and the record is left alone, so the pose is tried
    // again at the next sync of this collider.
    report(c, "position or rotation is not a finite number");
  }
}

// ---- steps ----------------------------------------------------------------------

void PhysicsWorld::sync() {
  // What changed, in the order it changed. Syncing never queues more.
  std::swap(syncing_, changed_);
  for (Record* r : syncing_)
    if (r) {
      // Cleared before the sync, so that a later change can queue the record again.
      r->queued = false;
      sync_one(*r, r->fields_changed);
    }
  syncing_.clear();
  // Then rigid-body objects' and refused colliders, in the order they joined.
  every_step_pass_.clear();
  // A copy, because sync_one can refile a record and so erase it from every_step_, which would
  // break a loop over the map itself.
  for (auto& [number, r] : every_step_) every_step_pass_.push_back(r);
  for (Record* r : every_step_pass_)
    if (r) sync_one(*r, true);
  synced_frame_ = world_.frame_count();
}

void PhysicsWorld::ensure_synced() {
  // Only the first cast in a frame pays for a sync. A collider changed after that is seen by casts
  // in its old state until the next sync, unless a call that syncs it alone comes first.
  if (synced_frame_ != world_.frame_count()) sync();
}

void PhysicsWorld::on_fixed_step(float dt) {
  // Changes made by game code must reach the bodies before the step, or the step would run on old
  // poses and then overwrite the new ones.
  sync();
  bodies_.step(dt);
  // Simulated bodies carry their objects along.
  for (auto& [number, r] : every_step_) {
    Collider& c = *r->collider;
    // Every dynamic body is in this list, since motion_for gives dynamic only to records with a
    // rigid body. Kinematic siblings are skipped; the next sync moves them to where their object
    // went.
    if (r->motion != physics::Motion::dynamic || c.body_ == physics::kNoBody) continue;
    physics::Pose pose = bodies_.pose(c.body_);
    Transform& t = c.transform();
    t.set_position(to_engine(pose.position));
    t.set_rotation(to_engine(pose.rotation));
    // Read back from the transform, not taken from the body, since the trip through the parents is
    // inexact. The next sync then sees no change and does not push the simulated body to a
    // slightly different place.
    r->pose = pose_of(t);
  }
  // Sent after the poses are written, so handlers find the objects where the step left them.
  dispatch_triggers();
}

// Nothing to do per frame: simulation runs in fixed steps and casts sync on demand.
void PhysicsWorld::on_frame(float) {}

void PhysicsWorld::dispatch_triggers() {
  for (const physics::TriggerEvent& e : bodies_.take_trigger_events()) {
    TriggerPhase phase = e.kind == physics::TriggerEvent::Kind::enter  ? TriggerPhase::enter
                         : e.kind == physics::TriggerEvent::Kind::stay ? TriggerPhase::stay
                                                                       : TriggerPhase::exit;
    // Both colliders must still exist; a handler may destroy either.
    Collider* a = collider(e.trigger);
    Collider* b = collider(e.other);
    // The exit event of a removed collider ends here too, as its id is no longer in by_body_; the
    // other side gets no message for it.
    if (!a || !b) continue;
    world_.send_trigger(a->game_object(), phase, *b);
    // The first handler may have removed either collider, so both are looked up again by id before
    // the pointers are used.
    a = collider(e.trigger);
    b = collider(e.other);
    if (!a || !b) continue;
    world_.send_trigger(b->game_object(), phase, *a);
  }
}

// ---- casts --------------------------------------------------------------------

physics::QueryFilter PhysicsWorld::filter(LayerMask mask, QueryTriggers triggers) const {
  // The last value is hit_disabled: casts made through here do not report disabled bodies.
  return {mask.bits, triggers == QueryTriggers::collide, false};
}

RaycastHit PhysicsWorld::to_hit(const physics::Hit& h) const {
  RaycastHit hit;
  hit.point = to_engine(h.point);
  hit.normal = to_engine(h.normal);
  hit.distance = h.distance;
  hit.collider = collider(h.body);
  if (hit.collider) {
    hit.object = &hit.collider->game_object();
    hit.transform = &hit.collider->transform();
  }
  return hit;
}

bool PhysicsWorld::raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float max_distance, LayerMask mask,
                           QueryTriggers triggers) {
  ensure_synced();
  physics::Hit h;
  std::string error;
  bool found = bodies_.raycast(to_physics(origin), to_physics(direction), max_distance, h, filter(mask, triggers), &error);
  if (!error.empty()) world_.log().error("Physics ray cast: " + error);
  // Without a hit, or after a refused ray, the caller's hit is left as it was.
  if (!found) return false;
  hit = to_hit(h);
  return true;
}

std::vector<RaycastHit> PhysicsWorld::raycast_all(Vector3 origin, Vector3 direction, float max_distance,
                                                  LayerMask mask, QueryTriggers triggers) {
  ensure_synced();
  std::string error;
  auto hits = bodies_.raycast_all(to_physics(origin), to_physics(direction), max_distance, filter(mask, triggers), &error);
  if (!error.empty()) world_.log().error("Physics ray cast: " + error);
  std::vector<RaycastHit> out;
  out.reserve(hits.size());
  for (const auto& h : hits) out.push_back(to_hit(h));
  return out;
}

bool PhysicsWorld::sphere_cast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float max_distance,
                               LayerMask mask, QueryTriggers triggers) {
  auto all = sphere_cast_all(origin, radius, direction, max_distance, mask, triggers);
  if (all.empty()) return false;
  // The hits come nearest first, so the front one is the answer. A body already overlapping the
  // sphere at the start has distance 0 and therefore wins.
  hit = all.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::sphere_cast_all(Vector3 origin, float radius, Vector3 direction,
                                                      float max_distance, LayerMask mask, QueryTriggers triggers) {
  ensure_synced();
  std::string error;
  auto hits = bodies_.spherecast_all(to_physics(origin), radius, to_physics(direction), max_distance,
                                     filter(mask, triggers), &error);
  if (!error.empty()) world_.log().error("Physics sphere cast: " + error);
  std::vector<RaycastHit> out;
  out.reserve(hits.size());
  for (const auto& h : hits) out.push_back(to_hit(h));
  return out;
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(Vector3 center, float radius, LayerMask mask,
                                                    QueryTriggers triggers) {
  ensure_synced();
  std::vector<Collider*> out;
  for (physics::BodyId id : bodies_.overlap_sphere(to_physics(center), radius, filter(mask, triggers)))
    if (Collider* c = collider(id)) out.push_back(c);
  return out;
}

// ---- pairs, bodies, movers ----------------------------------------------------

void PhysicsWorld::ignore_collision(Collider& a, Collider& b, bool ignore) {
  // Both are synced first, so a collider that was refused and has since been repaired can get its
  // body before the pair is set.
  if (Record* r = record(a)) sync_one(*r, true);
  if (Record* r = record(b)) sync_one(*r, true);
  if (a.body_ == physics::kNoBody || b.body_ == physics::kNoBody) {
    world_.log().warning("Physics: cannot change collisions between " + a.game_object().path() + " and " +
                         b.game_object().path() + ": a collider is not in the physics world");
    return;
  }
  bodies_.set_ignore(a.body_, b.body_, ignore);
}

bool PhysicsWorld::ignoring(const Collider& a, const Collider& b) const {
  return a.body_ != physics::kNoBody && b.body_ != physics::kNoBody && bodies_.ignoring(a.body_, b.body_);
}

Vector3 PhysicsWorld::gravity() const { return to_engine(bodies_.gravity()); }
void PhysicsWorld::set_gravity(Vector3 g) { bodies_.set_gravity(to_physics(g)); }

Vector3 PhysicsWorld::velocity(const Rigidbody& rb) const {
  Collider* c = body_collider(rb);
  // A rigid body with no usable collider, or one whose body was refused, has velocity zero.
  return c && c->body_ != physics::kNoBody ? to_engine(bodies_.velocity(c->body_)) : Vector3{};
}

void PhysicsWorld::set_velocity(Rigidbody& rb, Vector3 v) {
  Collider* c = body_collider(rb);
  if (!c) return;
  // Brings the body up to date first, so that a rigid body just switched from kinematic to dynamic
  // gets its new motion before the velocity.
  if (Record* r = record(*c)) sync_one(*r, true);
  if (c->body_ != physics::kNoBody) bodies_.set_velocity(c->body_, to_physics(v));
}

void PhysicsWorld::add_force(Rigidbody& rb, Vector3 force, ForceMode mode) {
  Collider* c = body_collider(rb);
  if (!c) {
    world_.log().warning("Rigidbody on " + rb.game_object().path() + " has no enabled collider; the force is lost");
    return;
  }
  if (Record* r = record(*c)) sync_one(*r, true);
  if (c->body_ == physics::kNoBody) return;
  // A plain cast by value: the engine's ForceMode must list its modes in the same order as
  // physics::ForceMode.
  bodies_.add_force(c->body_, to_physics(force), static_cast<physics::ForceMode>(mode));
}

CharacterMover::Flags PhysicsWorld::move(CharacterMover& mover, Vector3 displacement) {
  Record* r = record(mover);
  if (!r) return {};
  // The capsule sweep starts from the body's pose, so a mover placed elsewhere by its transform
  // has to be pushed there first.
  sync_one(*r, true);
  if (mover.body_ == physics::kNoBody) return {};
  if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z)) {
    world_.log().error("CharacterMover on " + mover.game_object().path() + ": move is not a finite displacement");
    return {};
  }
  // The layer mask is not set, so it keeps its default and all layers can block the mover.
  physics::MoveSettings s;
  s.step_offset = mover.step_offset;
  s.slope_limit = mover.slope_limit;
  s.skin_width = mover.skin_width;
  physics::MoveResult m = bodies_.move_capsule(mover.body_, to_physics(displacement), s);
  mover.transform().set_position(to_engine(m.position));
  // Recorded as already known, so the next sync does not push the same move to the body again.
  r->pose = pose_of(mover.transform());
  return {m.grounded, m.hit_side, m.hit_above};
}

std::vector<Collider*> PhysicsWorld::static_geometry() const {
  std::vector<Collider*> out;
  // by_body_ holds only colliders that have a body, so refused ones are left out without a check
  // of their own.
  for (auto& [id, c] : by_body_) {
    if (!c->is_active_and_enabled() || c->is_trigger || !c->nav_static) continue;
    // Geometry carried by a rigid body or a mover can move, so it does not count as static even
    // when marked nav_static.
    if (has_mover_or_body(c->game_object())) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace engine
