#pragma once
// Inside of the collision world, shared by its source files only. Includes
// Bullet: never include this from a public header.
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/physics/collision_world.h"

namespace physics {

// ---------------------------------------------------------------------------
// Conversions

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 from_bt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion bt(Quat q) {
  btQuaternion r(q.x, q.y, q.z, q.w);
  if (r.length2() < 1e-12) return btQuaternion::getIdentity();
  return r.normalized();
}
inline Quat from_bt(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

// A body's transform in Bullet carries the shape's center offset.
inline btTransform body_transform(const Pose& pose, Vec3 center) {
  btTransform t(bt(pose.rotation), bt(pose.position));
  t.setOrigin(t(bt(center)));
  return t;
}

inline Pose pose_from(const btTransform& t, Vec3 center) {
  Pose p;
  p.rotation = from_bt(t.getRotation());
  p.position = from_bt(t.getOrigin()) - rotate(p.rotation, center);
  return p;
}

// ---------------------------------------------------------------------------
// The world

struct CollisionWorld::Impl {
  struct Body {
    BodyId id = kNoBody;
    BodyDesc desc;
    std::unique_ptr<btTriangleIndexVertexArray> mesh_array;
    std::vector<int> mesh_indices;  // Bullet wants int indices
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> object;
    bool in_world = false;
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::map<BodyId, std::unique_ptr<Body>> bodies;  // ordered: fixed iteration
  std::vector<Body*> by_id;  // the same bodies by id, for lookups (ids are never reused)
  BodyId next_id = 1;
  Vec3 gravity{0, -9.81f, 0};
  std::set<std::pair<BodyId, BodyId>> ignored;
  // Trigger contacts: (smaller id, larger id) -> the id that is the trigger.
  std::map<std::pair<BodyId, BodyId>, BodyId> touching;
  std::vector<TriggerEvent> events;
  // Bodies in the world that are triggers, and how many are not fixed: a
  // world of fixed bodies only, with no trigger contact, has nothing to step.
  std::set<BodyId> triggers_in_world;
  int moving_in_world = 0;

  Impl() {
    world.setGravity(bt(gravity));
    // Fixed bodies keep their bounds until they are moved (set_pose updates
    // them); a moved body finds its new pairs in the next step, in one pass
    // over the trees, rather than at each move.
    world.setForceUpdateAllAabbs(false);
    broadphase.m_deferedcollide = true;
    // A moved body's bounds are widened by half its size in the direction it
    // moved, so a walking soldier re-files its bounds every few steps only.
    broadphase.m_prediction = 0.5f;
  }

  ~Impl() {
    for (auto& [id, b] : bodies)
      if (b->in_world) world.removeRigidBody(b->object.get());
  }

  Body* find(BodyId id) const { return id < by_id.size() ? by_id[id] : nullptr; }

  static Body* of(const btCollisionObject* o) { return static_cast<Body*>(o->getUserPointer()); }

  std::unique_ptr<btCollisionShape> make_shape(Body& b) {
    const Shape& s = b.desc.shape;
    switch (s.kind) {
      case ShapeKind::box:
        return std::make_unique<btBoxShape>(bt(s.half_extents));
      case ShapeKind::sphere:
        return std::make_unique<btSphereShape>(s.radius);
      case ShapeKind::capsule: {
        float cylinder = std::max(0.0f, s.height - 2 * s.radius);
        if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
        if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
        return std::make_unique<btCapsuleShape>(s.radius, cylinder);
      }
      case ShapeKind::mesh: {
        b.mesh_indices.assign(s.indices.begin(), s.indices.end());
        b.mesh_array = std::make_unique<btTriangleIndexVertexArray>(
            int(s.indices.size() / 3), b.mesh_indices.data(), int(3 * sizeof(int)), int(s.vertices.size()),
            const_cast<btScalar*>(&b.desc.shape.vertices[0].x), int(sizeof(Vec3)));
        auto mesh = std::make_unique<btBvhTriangleMeshShape>(b.mesh_array.get(), true, true);
        mesh->setLocalScaling(bt(s.mesh_scale));
        return mesh;
      }
    }
    return nullptr;
  }

  // Flags, mass and gravity from the description; the body is out of the world.
  void configure(Body& b) {
    btRigidBody& o = *b.object;
    const BodyDesc& d = b.desc;
    int flags = o.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (d.motion == Motion::fixed) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (d.motion == Motion::kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (d.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setFlags(o.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (d.motion == Motion::dynamic) {
      btVector3 inertia(0, 0, 0);
      b.shape->calculateLocalInertia(d.mass, inertia);
      o.setMassProps(d.mass, inertia);
    } else {
      o.setMassProps(0, btVector3(0, 0, 0));
      o.setLinearVelocity(btVector3(0, 0, 0));
      o.setAngularVelocity(btVector3(0, 0, 0));
    }
    o.updateInertiaTensor();
    // Sleeping bodies would miss forces and moving floors; the game has few.
    o.forceActivationState(d.motion == Motion::fixed ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    apply_gravity(b);
  }

  void apply_gravity(Body& b) {
    bool on = b.desc.motion == Motion::dynamic && b.desc.use_gravity;
    b.object->setGravity(on ? bt(gravity) : btVector3(0, 0, 0));
  }

  void enter_world(Body& b) {
    if (b.in_world || !b.desc.enabled) return;
    world.addRigidBody(b.object.get());
    apply_gravity(b);  // addRigidBody may reset it
    b.in_world = true;
    if (b.desc.trigger) triggers_in_world.insert(b.id);
    if (b.desc.motion != Motion::fixed) ++moving_in_world;
  }

  void leave_world(Body& b) {
    if (!b.in_world) return;
    world.removeRigidBody(b.object.get());
    b.in_world = false;
    triggers_in_world.erase(b.id);
    if (b.desc.motion != Motion::fixed) --moving_in_world;
  }

  void drop_contacts_of(BodyId id, bool removed) {
    for (auto it = touching.begin(); it != touching.end();) {
      if (it->first.first == id || it->first.second == id) {
        BodyId trig = it->second;
        BodyId other = trig == it->first.first ? it->first.second : it->first.first;
        Body* tb = find(trig);
        Body* ob = find(other);
        events.push_back({TriggerEvent::Kind::exit, trig, other,
                          (removed && trig == id) || !tb ? nullptr : tb->desc.user,
                          (removed && other == id) || !ob ? nullptr : ob->desc.user});
        it = touching.erase(it);
      } else {
        ++it;
      }
    }
  }

  bool passes(const Body* b, const QueryFilter& f) const {
    if (!b) return false;
    if (!b->desc.enabled && !f.hit_disabled) return false;
    if (b->desc.trigger && !f.hit_triggers) return false;
    return (f.layer_mask >> b->desc.layer) & 1u;
  }

  void refresh_triggers();
};

// Every query callback filters by our own body record, so layers, triggers
// and the enabled flag work the same for rays, sweeps and contact tests.
template <class Base>
struct Filtered : Base {
  using Base::Base;
  const CollisionWorld::Impl* impl = nullptr;
  QueryFilter filter;
  const btCollisionObject* skip = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == skip) return false;
    if (skip && !skip->checkCollideWith(o)) return false;
    return impl->passes(CollisionWorld::Impl::of(o), filter);
  }
};

struct RawHit {
  const btCollisionObject* object;
  float fraction;
  btVector3 normal;
  btVector3 point;
};

struct Overlaps : Filtered<btCollisionWorld::ContactResultCallback> {
  const btCollisionObject* self = nullptr;
  float threshold = 0;  // a contact counts at this distance or closer
  std::map<const btCollisionObject*, btVector3> found;  // other -> point on it
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() > threshold) return 0;
    bool a_is_self = a->getCollisionObject() == self;
    const btCollisionObject* other = a_is_self ? b->getCollisionObject() : a->getCollisionObject();
    found.emplace(other, a_is_self ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA());
    return 0;
  }
};

}  // namespace physics
