// The character-style capsule mover: a kinematic capsule that is swept
// through the world rather than simulated. Each move lifts the capsule by the
// step offset, slides it horizontally along whatever it meets, and puts it
// back down onto the ground, so ledges up to the step offset are climbed and
// walls steeper than the slope limit are slid along.
#include <algorithm>
#include <cmath>

#include "platform/physics/bullet_world_impl.h"

namespace physics {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

struct SweepHit {
  float fraction = 1;
  btVector3 normal{0, 1, 0};
};

struct ClosestBlocking : Filtered<btCollisionWorld::ConvexResultCallback> {
  btVector3 motion;
  SweepHit best;
  bool hit = false;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface we are already leaving does not hold us back.
    if (n.dot(motion) > 0) return m_closestHitFraction;
    if (r.m_hitFraction < best.fraction || !hit) {
      best = {float(r.m_hitFraction), n};
      hit = true;
      m_closestHitFraction = r.m_hitFraction;
    }
    return m_closestHitFraction;
  }
};

}  // namespace

MoveResult CollisionWorld::move_capsule(BodyId id, Vec3 displacement, const MoveSettings& settings) {
  Impl::Body* b = impl_->find(id);
  MoveResult result;
  if (!b) return result;
  result.position = b->desc.pose.position;
  auto* shape = dynamic_cast<btConvexShape*>(b->shape.get());
  if (!shape || !is_finite(displacement)) return result;

  btRigidBody* self = b->object.get();
  QueryFilter filter{settings.layer_mask, false, false};
  const float skin = std::max(0.0f, settings.skin_width);
  const float min_ground_y = std::cos(std::clamp(settings.slope_limit, 0.0f, 89.0f) * kDegToRad);
  btTransform at = self->getWorldTransform();
  const btQuaternion rotation = at.getRotation();

  auto sweep = [&](const btVector3& from, const btVector3& to) {
    ClosestBlocking cb;
    cb.impl = impl_.get();
    cb.filter = filter;
    cb.skip = self;
    cb.motion = to - from;
    if (cb.motion.length2() > 1e-12)
      impl_->world.convexSweepTest(shape, btTransform(rotation, from), btTransform(rotation, to), cb);
    return cb;
  };

  btVector3 pos = at.getOrigin();

  // Start clear of anything we were pushed into (a moving platform, a spawn
  // inside a wall): a few rounds along the deepest contact.
  for (int round = 0; round < 4; ++round) {
    Overlaps cb;
    cb.impl = impl_.get();
    cb.filter = filter;
    cb.skip = self;
    cb.self = self;
    cb.threshold = -1e-4f;
    btTransform saved = self->getWorldTransform();
    self->setWorldTransform(btTransform(rotation, pos));
    struct Deepest : btCollisionWorld::ContactResultCallback {
      Overlaps* base;
      btScalar depth = 0;
      btVector3 push{0, 0, 0};
      bool needsCollision(btBroadphaseProxy* p) const override { return base->needsCollision(p); }
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        btScalar d = cp.getDistance();
        if (d < depth) {
          depth = d;
          // The normal points from B to A; turn it to push us out.
          push = a->getCollisionObject() == base->self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
      }
    } deepest;
    deepest.base = &cb;
    impl_->world.contactTest(self, deepest);
    self->setWorldTransform(saved);
    if (deepest.depth >= -1e-4f) break;
    pos += deepest.push * (-deepest.depth + skin * 0.5f);
  }

  // 1. Lift by the step offset (and any upward part of the move).
  const float rise = std::max(0.0f, displacement.y);
  const float lift_wanted = std::max(0.0f, settings.step_offset) + rise;
  float lifted = 0;
  if (lift_wanted > 0) {
    btVector3 up(0, lift_wanted, 0);
    auto cb = sweep(pos, pos + up);
    lifted = cb.hit ? std::max(0.0f, cb.best.fraction * lift_wanted - skin) : lift_wanted;
    if (cb.hit && rise > 0 && lifted < lift_wanted) result.hit_above = true;
    pos.setY(pos.y() + lifted);
  }

  // 2. Slide horizontally.
  btVector3 along(displacement.x, 0, displacement.z);
  for (int round = 0; round < 4 && along.length2() > 1e-12; ++round) {
    auto cb = sweep(pos, pos + along);
    if (!cb.hit) {
      pos += along;
      break;
    }
    float len = along.length();
    float travel = std::max(0.0f, cb.best.fraction * len - skin);
    pos += along * (travel / len);
    btVector3 n = cb.best.normal;
    if (n.y() < min_ground_y) result.hit_side = true;
    // Walls and steep slopes block only horizontally.
    n.setY(0);
    if (n.length2() < 1e-12) break;
    n.normalize();
    btVector3 rest = along * (1.0f - cb.best.fraction);
    along = rest - n * rest.dot(n);
    along.setY(0);
  }

  // 3. Put it down again: the lift, plus any downward part of the move.
  const float drop = std::max(0.0f, lifted - rise) + std::max(0.0f, -displacement.y);
  if (drop > 0) {
    btVector3 down(0, -drop, 0);
    auto cb = sweep(pos, pos + down);
    if (cb.hit) {
      pos.setY(pos.y() - std::max(0.0f, cb.best.fraction * drop - skin));
      result.grounded = cb.best.normal.y() >= min_ground_y;
      if (!result.grounded) result.hit_side = true;
    } else {
      pos += down;
    }
  }
  // Standing still on the ground still counts as grounded.
  if (!result.grounded && displacement.y <= 0) {
    auto cb = sweep(pos, pos - btVector3(0, 2 * skin + 1e-3f, 0));
    result.grounded = cb.hit && cb.best.normal.y() >= min_ground_y;
  }

  btTransform moved(rotation, pos);
  self->setWorldTransform(moved);
  self->setInterpolationWorldTransform(moved);
  if (b->in_world) impl_->world.updateSingleAabb(self);
  b->desc.pose = pose_from(moved, b->desc.shape.center);
  result.position = b->desc.pose.position;
  return result;
}

}  // namespace physics
