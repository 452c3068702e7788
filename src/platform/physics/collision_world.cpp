/*
 * Keeps a set of bodies, addressed by id, in step with a Bullet world and answers ray, sweep and
 * overlap queries against them. Descriptions are validated before a body is created or reshaped,
 * and changes to its shape, motion or trigger role are made while it is out of Bullet's world.
 * Disabled bodies stay in the table but leave Bullet's world, so queries that want them test them
 * one by one. Each step simulates first and then compares trigger overlaps with the previous set,
 * queueing events until the caller takes them.
 */
#include "platform/physics/collision_world.h"

#include "platform/physics/bullet_world_impl.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace physics {

// ---------------------------------------------------------------------------
// Validation

std::string validate(const Shape& s) {
  // An empty string means valid, otherwise the text is the reason. Comparisons are written as !(x
  // > 0) rather than x <= 0 so that NaN, which fails every comparison, is refused too.
  if (!is_finite(s.center)) return "collider center is not a finite number";
  switch (s.kind) {
    case ShapeKind::box:
      if (!is_finite(s.half_extents)) return "box collider size is not a finite number";
      if (!(s.half_extents.x > 0 && s.half_extents.y > 0 && s.half_extents.z > 0))
        return "box collider has a zero or negative size";
      return {};
    case ShapeKind::sphere:
      if (!(s.radius > 0) || !std::isfinite(s.radius)) return "sphere collider has a zero, negative or invalid radius";
      return {};
    case ShapeKind::capsule:
      if (!(s.radius > 0) || !std::isfinite(s.radius)) return "capsule collider has a zero, negative or invalid radius";
      if (!(s.height >= 0) || !std::isfinite(s.height)) return "capsule collider has a negative or invalid height";
      if (s.axis < 0 || s.axis > 2) return "capsule collider direction must be 0 (X), 1 (Y) or 2 (Z)";
      return {};
    case ShapeKind::mesh: {
      if (s.vertices.empty() || s.indices.empty()) return "mesh collider has an empty mesh";
      if (s.indices.size() % 3 != 0) return "mesh collider index count is not a multiple of 3";
      // Only zero is refused, since it would flatten the mesh. Negative factors are allowed and
      // mirror it.
      if (!is_finite(s.mesh_scale) || s.mesh_scale.x == 0 || s.mesh_scale.y == 0 || s.mesh_scale.z == 0)
        return "mesh collider scale is zero or not a finite number";
      for (const Vec3& v : s.vertices)
        if (!is_finite(v)) return "mesh collider has a vertex that is not a finite number";
      bool any_area = false;
      for (size_t i = 0; i < s.indices.size(); i += 3) {
        uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
        // Indices are checked before they are used to read vertices in the next step. The ~0u that
        // MeshCollider stores for a negative index is caught here.
        if (a >= s.vertices.size() || b >= s.vertices.size() || c >= s.vertices.size())
          return "mesh collider has an index past its vertices";
        Vec3 n = cross(s.vertices[b] - s.vertices[a], s.vertices[c] - s.vertices[a]);
        // The cross product's length is twice the triangle's area, so collinear or repeated
        // corners give about zero. Single degenerate triangles are tolerated as long as one has
        // area.
        if (length(n) > 1e-12f) any_area = true;
      }
      if (!any_area) return "mesh collider has only degenerate triangles";
      return {};
    }
  }
  return "unknown collider shape";
}

std::string validate(const BodyDesc& d) {
  if (!is_finite(d.pose.position) || !is_finite(d.pose.rotation)) return "position or rotation is not a finite number";
  if (d.layer < 0 || d.layer > 31) return "layer must be between 0 and 31";
  // Mass matters only to a dynamic body, so fixed and kinematic ones pass with any value.
  if (d.motion == Motion::dynamic) {
    if (!(d.mass > 0) || !std::isfinite(d.mass)) return "rigid body mass must be a positive number";
    if (d.shape.kind == ShapeKind::mesh) return "a mesh collider cannot be simulated by a dynamic rigid body";
  }
  return validate(d.shape);
}

namespace {

struct AllRayHits : Filtered<btCollisionWorld::RayResultCallback> {
  btVector3 from, to;
  std::vector<RawHit> hits;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    // Bullet may report the normal in the object's own space, in which case the object's rotation
    // brings it into world space.
    btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A ray result carries a fraction but no point, so the point is interpolated: a ray from x 0
    // to x 10 with fraction 0.25 hits at x 2.5.
    hits.push_back({r.m_collisionObject, float(r.m_hitFraction), n, from.lerp(to, r.m_hitFraction)});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // unchanged: keep every hit
  }
};

using ClosestRayHit = Filtered<btCollisionWorld::ClosestRayResultCallback>;

struct AllSweepHits : Filtered<btCollisionWorld::ConvexResultCallback> {
  std::vector<RawHit> hits;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_hitCollisionObject, float(r.m_hitFraction), n, r.m_hitPointLocal});
    return m_closestHitFraction;  // unchanged, or later hits are dropped
  }
};

// Hits of one query, one per body (its nearest), nearest first, ties by add order.
std::vector<Hit> finish(std::vector<RawHit>& raw, float length, Vec3 dir) {
  std::unordered_map<const btCollisionObject*, size_t> best;
  std::vector<RawHit> unique;
  for (const RawHit& h : raw) {
    // best maps an object to its slot in unique, and emplace returns the existing slot when the
    // object was seen before. Hits A 0.5, B 0.3, A 0.2 leave A 0.2 and B 0.3, which over a length
    // of 10 become distances 2 and 3.
    auto [it, fresh] = best.emplace(h.object, unique.size());
    if (fresh) unique.push_back(h);
    else if (h.fraction < unique[it->second].fraction) unique[it->second] = h;
  }
  std::vector<Hit> out;
  out.reserve(unique.size());
  for (const RawHit& h : unique) {
    auto* body = CollisionWorld::Impl::of(h.object);
    Vec3 n = normalized(from_bt(h.normal));
    // A ray can meet a mesh triangle from behind, where its normal points along the cast. Solid
    // shapes keep the normal they reported.
    if (dot(n, dir) > 0 && body->desc.shape.kind == ShapeKind::mesh) n = -n;  // face the caster
    out.push_back({from_bt(h.point), n, h.fraction * length, body->id, body->desc.user});
  }
  std::stable_sort(out.begin(), out.end(), [](const Hit& a, const Hit& b) {
    // Ids are handed out in rising order, so comparing them gives add order and makes the result
    // independent of the order in which Bullet reports hits.
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.body < b.body;
  });
  return out;
}

// Shared gate for the casts: fills dir with a unit vector and len with the usable length. False
// with an error text means bad input, false without one means the cast has no length.
bool check_cast(Vec3 origin, Vec3 direction, float max_distance, Vec3& dir, float& len, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!is_finite(origin)) return fail("cast origin is not a finite number");
  if (!is_finite(direction)) return fail("cast direction is not a finite number");
  dir = normalized(direction);
  if (length(dir) == 0) return fail("cast direction is zero");
  if (std::isnan(max_distance)) return fail("cast distance is not a number");
  // An infinite distance is cut to kMaxQueryDistance, so the end point stays finite. NaN has to be
  // refused before this, as std::min would let it through.
  len = std::min(max_distance, kMaxQueryDistance);
  return len > 0;  // a zero or negative distance finds nothing, and is no error
}

}  // namespace

// Finds every pair that touches now, compares it with the pairs of the last refresh and queues the
// differences. Every id in triggers_in_world and touching must still resolve, because find() is
// dereferenced directly.
void CollisionWorld::Impl::refresh_triggers() {
  std::map<std::pair<BodyId, BodyId>, BodyId> now;
  for (BodyId id : triggers_in_world) {
    Body* b = find(id);
    Overlaps cb;
    cb.impl = this;
    cb.filter = {kAllLayers, true, false};
    cb.skip = b->object.get();
    cb.self = b->object.get();
    world.contactTest(b->object.get(), cb);
    for (auto& [other_obj, point] : cb.found) {
      Body* other = of(other_obj);
      // As with the player's capsule against a volume: some party must move.
      if (b->desc.motion == Motion::fixed && other->desc.motion == Motion::fixed) continue;
      // The ordered key makes a pair of two triggers, found once from each side, a single entry.
      // Triggers 3 and 7 give key (3, 7) with 3 as the trigger. If only 7 is a trigger, the key is
      // the same but 7 is recorded.
      auto key = std::minmax(id, other->id);
      now.emplace(key, other->desc.trigger ? std::min(id, other->id) : id);
    }
  }
  // Exits are queued first, then enters, then stays. A new pair therefore gets both an enter and a
  // stay in the same refresh, and the sorted maps keep the order repeatable within each kind.
  for (auto& [key, trig] : touching)
    if (!now.count(key)) {
      BodyId other = trig == key.first ? key.second : key.first;
      events.push_back({TriggerEvent::Kind::exit, trig, other, find(trig)->desc.user, find(other)->desc.user});
    }
  for (auto& [key, trig] : now) {
    BodyId other = trig == key.first ? key.second : key.first;
    if (!touching.count(key))
      events.push_back({TriggerEvent::Kind::enter, trig, other, find(trig)->desc.user, find(other)->desc.user});
  }
  for (auto& [key, trig] : now) {
    BodyId other = trig == key.first ? key.second : key.first;
    events.push_back({TriggerEvent::Kind::stay, trig, other, find(trig)->desc.user, find(other)->desc.user});
  }
  touching = std::move(now);
}

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
CollisionWorld::~CollisionWorld() = default;

BodyId CollisionWorld::add(const BodyDesc& desc, std::string* error) {
  // Refused before an id is taken, so a failed add leaves the world and the id sequence untouched.
  std::string why = validate(desc);
  if (!why.empty()) {
    if (error) *error = why;
    return kNoBody;
  }
  auto body = std::make_unique<Impl::Body>();
  body->id = impl_->next_id++;
  body->desc = desc;
  body->shape = impl_->make_shape(*body);
  // Starts with zero mass and no motion state, and configure() then sets the body up from its
  // description.
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, body->shape.get());
  body->object = std::make_unique<btRigidBody>(info);
  body->object->setUserPointer(body.get());
  // Bullet's origin lies at the shape's center, not at the pose, hence the conversion here and the
  // reverse one in pose(). It must be set before enter_world() so that the body goes in at the
  // right place.
  body->object->setWorldTransform(body_transform(desc.pose, desc.shape.center));
  body->object->setInterpolationWorldTransform(body->object->getWorldTransform());
  impl_->configure(*body);
  impl_->enter_world(*body);
  BodyId id = body->id;
  if (impl_->by_id.size() <= id) impl_->by_id.resize(id + 1, nullptr);
  // The raw pointer stays good when the unique_ptr moves into bodies below, since the Body itself
  // does not move.
  impl_->by_id[id] = body.get();
  impl_->bodies.emplace(id, std::move(body));
  return id;
}

void CollisionWorld::remove(BodyId id) {
  Impl::Body* b = impl_->find(id);
  if (!b) return;
  // Contacts are dropped while the id still resolves, because refresh_triggers() looks up both
  // bodies of each pair in touching.
  impl_->drop_contacts_of(id, true);
  impl_->leave_world(*b);
  for (auto it = impl_->ignored.begin(); it != impl_->ignored.end();) {
    if (it->first == id || it->second == id) {
      Impl::Body* other = impl_->find(it->first == id ? it->second : it->first);
      // Bullet keeps a pointer to the ignored object in the other body, which would dangle once
      // this one is freed.
      if (other) other->object->setIgnoreCollisionCheck(b->object.get(), false);
      it = impl_->ignored.erase(it);
    } else {
      ++it;
    }
  }
  // The slot is cleared rather than erased, so the other ids keep their index.
  impl_->by_id[id] = nullptr;
  impl_->bodies.erase(id);
}

bool CollisionWorld::contains(BodyId id) const { return impl_->find(id) != nullptr; }
size_t CollisionWorld::body_count() const { return impl_->bodies.size(); }

std::vector<BodyId> CollisionWorld::body_ids() const {
  std::vector<BodyId> ids;
  ids.reserve(impl_->bodies.size());
  for (auto& [id, b] : impl_->bodies) ids.push_back(id);
  return ids;
}

bool CollisionWorld::set_pose(BodyId id, const Pose& pose) {
  Impl::Body* b = impl_->find(id);
  if (!b || !is_finite(pose.position) || !is_finite(pose.rotation)) return false;
  b->desc.pose = pose;
  btTransform t = body_transform(pose, b->desc.shape.center);
  b->object->setWorldTransform(t);
  // The interpolation transform is set as well, so that Bullet does not blend from the old place.
  // Velocity is left alone.
  b->object->setInterpolationWorldTransform(t);
  // Queries find bodies by their bounds, so without this a cast made before the next step would
  // still look in the old place.
  if (b->in_world) impl_->world.updateSingleAabb(b->object.get());
  return true;
}

Pose CollisionWorld::pose(BodyId id) const {
  Impl::Body* b = impl_->find(id);
  if (!b) return {};
  // Read from Bullet, because the simulation moves dynamic bodies without updating desc.pose.
  return pose_from(b->object->getWorldTransform(), b->desc.shape.center);
}

bool CollisionWorld::set_shape(BodyId id, const Shape& shape, std::string* error) {
  Impl::Body* b = impl_->find(id);
  if (!b) return false;
  BodyDesc next = b->desc;
  next.shape = shape;
  // The stored pose may lag behind the simulation, and using it would throw a moving body back.
  // The whole description is then validated, so a mesh on a dynamic body is refused and the old
  // shape stays.
  next.pose = pose(id);
  std::string why = validate(next);
  if (!why.empty()) {
    if (error) *error = why;
    return false;
  }
  bool was_in = b->in_world;
  impl_->leave_world(*b);
  // make_shape() works from the body's description, so the new one must be in place first.
  b->desc = std::move(next);
  // Assigning b->shape frees the old shape, so the Bullet object lets go of it beforehand.
  b->object->setCollisionShape(nullptr);
  b->shape = impl_->make_shape(*b);
  b->object->setCollisionShape(b->shape.get());
  // The offset between the pose and Bullet's origin depends on the center, so a new center needs a
  // new transform even though the pose has not changed.
  b->object->setWorldTransform(body_transform(b->desc.pose, b->desc.shape.center));
  impl_->configure(*b);
  if (was_in) impl_->enter_world(*b);
  return true;
}

void CollisionWorld::set_enabled(BodyId id, bool enabled) {
  Impl::Body* b = impl_->find(id);
  if (!b || b->desc.enabled == enabled) return;
  b->desc.enabled = enabled;
  if (enabled) {
    impl_->enter_world(*b);
  } else {
    // Must come before leave_world(), as in remove(). The body and its settings survive, so it can
    // still be moved or changed while disabled.
    impl_->drop_contacts_of(id, false);
    impl_->leave_world(*b);
  }
}

bool CollisionWorld::enabled(BodyId id) const {
  Impl::Body* b = impl_->find(id);
  return b && b->desc.enabled;
}

void CollisionWorld::set_trigger(BodyId id, bool trigger) {
  Impl::Body* b = impl_->find(id);
  if (!b || b->desc.trigger == trigger) return;
  // Touching pairs are recorded by which side is the trigger, so they are dropped before that role
  // changes.
  impl_->drop_contacts_of(id, false);
  bool was_in = b->in_world;
  impl_->leave_world(*b);
  b->desc.trigger = trigger;
  impl_->configure(*b);
  if (was_in) impl_->enter_world(*b);
}

bool CollisionWorld::is_trigger(BodyId id) const {
  Impl::Body* b = impl_->find(id);
  return b && b->desc.trigger;
}

void CollisionWorld::set_layer(BodyId id, int layer) {
  Impl::Body* b = impl_->find(id);
  // An out-of-range layer is ignored and the old one kept.
  if (b && layer >= 0 && layer <= 31) b->desc.layer = layer;
}

int CollisionWorld::layer(BodyId id) const {
  Impl::Body* b = impl_->find(id);
  return b ? b->desc.layer : 0;
}

void* CollisionWorld::user(BodyId id) const {
  Impl::Body* b = impl_->find(id);
  return b ? b->desc.user : nullptr;
}

void CollisionWorld::set_motion(BodyId id, Motion motion) {
  Impl::Body* b = impl_->find(id);
  if (!b || b->desc.motion == motion) return;
  if (motion == Motion::dynamic && b->desc.shape.kind == ShapeKind::mesh) return;  // refused, see validate
  bool was_in = b->in_world;
  // Bullet sorts bodies into static and moving when they are added, so the motion may change only
  // while the body is outside.
  impl_->leave_world(*b);
  b->desc.motion = motion;
  impl_->configure(*b);
  if (was_in) impl_->enter_world(*b);
}

Motion CollisionWorld::motion(BodyId id) const {
  Impl::Body* b = impl_->find(id);
  return b ? b->desc.motion : Motion::fixed;
}

void CollisionWorld::set_mass(BodyId id, float mass) {
  Impl::Body* b = impl_->find(id);
  if (!b || !(mass > 0) || !std::isfinite(mass)) return;
  // Stored for any motion type, so that a later switch to dynamic finds it. Only a dynamic body
  // needs its inertia worked out again now.
  b->desc.mass = mass;
  if (b->desc.motion != Motion::dynamic) return;
  btVector3 inertia(0, 0, 0);
  b->shape->calculateLocalInertia(mass, inertia);
  b->object->setMassProps(mass, inertia);
  b->object->updateInertiaTensor();
}

void CollisionWorld::set_use_gravity(BodyId id, bool use) {
  Impl::Body* b = impl_->find(id);
  if (!b) return;
  b->desc.use_gravity = use;
  impl_->apply_gravity(*b);
}

void CollisionWorld::set_velocity(BodyId id, Vec3 v) {
  Impl::Body* b = impl_->find(id);
  if (!b || b->desc.motion != Motion::dynamic || !is_finite(v)) return;
  b->object->setLinearVelocity(bt(v));
}

Vec3 CollisionWorld::velocity(BodyId id) const {
  Impl::Body* b = impl_->find(id);
  return b ? from_bt(b->object->getLinearVelocity()) : Vec3{};
}

void CollisionWorld::add_force(BodyId id, Vec3 f, ForceMode mode) {
  Impl::Body* b = impl_->find(id);
  if (!b || b->desc.motion != Motion::dynamic || !is_finite(f)) return;
  btRigidBody& o = *b->object;
  switch (mode) {
    case ForceMode::force: o.applyCentralForce(bt(f)); break;
    // Bullet divides a force by the mass, so multiplying first cancels that out: 3 m/s² on mass 2
    // is a force of 6. An impulse is divided too, so 6 on mass 2 adds 3 m/s, while velocity_change
    // adds its value directly.
    case ForceMode::acceleration: o.applyCentralForce(bt(f) * b->desc.mass); break;
    case ForceMode::impulse: o.applyCentralImpulse(bt(f)); break;
    case ForceMode::velocity_change: o.setLinearVelocity(o.getLinearVelocity() + bt(f)); break;
  }
}

void CollisionWorld::set_gravity(Vec3 g) {
  if (!is_finite(g)) return;
  impl_->gravity = g;
  impl_->world.setGravity(bt(g));
  // Setting the world's gravity does not reach bodies outside it, and each body has its own
  // use_gravity choice, so every body is updated here.
  for (auto& [id, b] : impl_->bodies) impl_->apply_gravity(*b);
}

Vec3 CollisionWorld::gravity() const { return impl_->gravity; }

void CollisionWorld::set_ignore(BodyId a, BodyId b, bool ignore) {
  Impl::Body* ba = impl_->find(a);
  Impl::Body* bb = impl_->find(b);
  if (!ba || !bb || a == b) return;
  // Ordered ids make the pair the same whichever way round the caller names it.
  auto key = std::minmax(a, b);
  if (ignore) impl_->ignored.insert(key);
  else impl_->ignored.erase(key);
  // Bullet keeps the ignore list per object, so both sides are told.
  ba->object->setIgnoreCollisionCheck(bb->object.get(), ignore);
  bb->object->setIgnoreCollisionCheck(ba->object.get(), ignore);
  // A pair already touching keeps its cached contact points otherwise.
  auto* pa = ba->object->getBroadphaseHandle();
  auto* pb = bb->object->getBroadphaseHandle();
  // Both handles exist only while both bodies are in Bullet's world. Otherwise there is no cached
  // pair to remove.
  if (ignore && pa && pb)
    impl_->broadphase.getOverlappingPairCache()->removeOverlappingPair(pa, pb, &impl_->dispatcher);
}

bool CollisionWorld::ignoring(BodyId a, BodyId b) const { return impl_->ignored.count(std::minmax(a, b)) > 0; }

void CollisionWorld::step(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // Fixed bodies neither move nor make contacts among themselves.
  if (impl_->moving_in_world == 0 && impl_->touching.empty()) return;
  // Zero substeps makes Bullet advance once by exactly dt instead of splitting the time into fixed
  // steps. Triggers are refreshed afterwards so that they see the new positions.
  impl_->world.stepSimulation(dt, 0);
  impl_->refresh_triggers();
}

void CollisionWorld::refresh_triggers() { impl_->refresh_triggers(); }

std::vector<TriggerEvent> CollisionWorld::take_trigger_events() {
  std::vector<TriggerEvent> out;
  // Swapping empties the queue, so each event is handed out once. Events from several steps pile
  // up until this is called.
  out.swap(impl_->events);
  return out;
}

bool CollisionWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, Hit& hit, const QueryFilter& filter,
                             std::string* error) const {
  Vec3 dir;
  float len = 0;
  if (!check_cast(origin, direction, max_distance, dir, len, error)) return false;
  btVector3 from = bt(origin), to = bt(origin + dir * len);
  // The full list is sorted nearest first, so its front is the closest hit with disabled bodies
  // counted in. On a miss, hit keeps its old value.
  if (filter.hit_disabled) {  // disabled bodies are outside Bullet's world
    auto all = raycast_all(origin, direction, max_distance, filter, error);
    if (all.empty()) return false;
    hit = all.front();
    return true;
  }
  ClosestRayHit cb(from, to);
  cb.impl = impl_.get();
  cb.filter = filter;
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  auto* body = Impl::of(cb.m_collisionObject);
  Vec3 n = normalized(from_bt(cb.m_hitNormalWorld));
  if (dot(n, dir) > 0 && body->desc.shape.kind == ShapeKind::mesh) n = -n;
  hit = {from_bt(cb.m_hitPointWorld), n, float(cb.m_closestHitFraction) * len, body->id, body->desc.user};
  return true;
}

std::vector<Hit> CollisionWorld::raycast_all(Vec3 origin, Vec3 direction, float max_distance,
                                             const QueryFilter& filter, std::string* error) const {
  Vec3 dir;
  float len = 0;
  if (!check_cast(origin, direction, max_distance, dir, len, error)) return {};
  AllRayHits cb;
  cb.impl = impl_.get();
  cb.filter = filter;
  cb.from = bt(origin);
  cb.to = bt(origin + dir * len);
  impl_->world.rayTest(cb.from, cb.to, cb);
  if (filter.hit_disabled) {
    btTransform from(btQuaternion::getIdentity(), cb.from), to(btQuaternion::getIdentity(), cb.to);
    for (auto& [id, b] : impl_->bodies)
      if (!b->in_world && impl_->passes(b.get(), filter))
        btCollisionWorld::rayTestSingle(from, to, b->object.get(), b->shape.get(), b->object->getWorldTransform(), cb);
  }
  return finish(cb.hits, len, dir);
}

std::vector<Hit> CollisionWorld::spherecast_all(Vec3 origin, float radius, Vec3 direction, float max_distance,
                                                const QueryFilter& filter, std::string* error) const {
  if (!std::isfinite(radius) || radius < 0) {
    if (error) *error = "sphere cast radius is negative or not a finite number";
    return {};
  }
  // A sphere of no size is a ray, which Bullet handles with its own test.
  if (radius == 0) return raycast_all(origin, direction, max_distance, filter, error);
  Vec3 dir;
  float len = 0;
  if (!check_cast(origin, direction, max_distance, dir, len, error)) return {};

  btSphereShape sphere(radius);
  // Bodies the sphere starts in: a sweep does not report them.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(origin)));
  Overlaps start;
  start.impl = impl_.get();
  start.filter = filter;
  start.self = &probe;
  impl_->world.contactTest(&probe, start);

  AllSweepHits cb;
  cb.impl = impl_.get();
  cb.filter = filter;
  btTransform from(btQuaternion::getIdentity(), bt(origin));
  btTransform to(btQuaternion::getIdentity(), bt(origin + dir * len));
  impl_->world.convexSweepTest(&sphere, from, to, cb);
  if (filter.hit_disabled)
    for (auto& [id, b] : impl_->bodies)
      if (!b->in_world && impl_->passes(b.get(), filter)) {
        btCollisionWorld::objectQuerySingle(&sphere, from, to, b->object.get(), b->shape.get(),
                                            b->object->getWorldTransform(), cb, 0);
        probe.setWorldTransform(from);
        // contactTest sees only bodies in the world; test disabled ones one by one.
        impl_->world.contactPairTest(&probe, b->object.get(), start);
      }

  std::vector<RawHit> raw;
  // Bodies overlapped at the start count as hit at distance 0, with the normal facing back along
  // the cast, since there is no surface the sphere arrived at.
  for (auto& [obj, point] : start.found) raw.push_back({obj, 0.0f, bt(-dir), point});
  for (const RawHit& h : cb.hits)
    if (!start.found.count(h.object)) raw.push_back(h);
  return finish(raw, len, dir);
}

bool CollisionWorld::spherecast(Vec3 origin, float radius, Vec3 direction, float max_distance, Hit& hit,
                                const QueryFilter& filter, std::string* error) const {
  auto all = spherecast_all(origin, radius, direction, max_distance, filter, error);
  if (all.empty()) return false;
  hit = all.front();
  return true;
}

std::vector<BodyId> CollisionWorld::overlap_sphere(Vec3 center, float radius, const QueryFilter& filter) const {
  // Radius 0 finds nothing here, whereas in spherecast_all() it becomes a ray.
  if (!is_finite(center) || !(radius > 0) || !std::isfinite(radius)) return {};
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
  Overlaps cb;
  cb.impl = impl_.get();
  cb.filter = filter;
  cb.self = &probe;
  impl_->world.contactTest(&probe, cb);
  std::vector<BodyId> ids;
  for (auto& [obj, point] : cb.found) ids.push_back(Impl::of(obj)->id);
  // The overlaps are keyed by object, so each body appears once but in no useful order. Sorting by
  // id gives add order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Returned untyped to keep Bullet out of the interface. It belongs to this object and is valid
// only as long as it lives.
void* CollisionWorld::native_world() const { return &impl_->world; }

}  // namespace physics
