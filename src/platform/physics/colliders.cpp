/*
 * Turns the settings of collider components into physics shapes and passes their life cycle on to
 * the PhysicsWorld. Enabling a collider registers it, disabling only switches its body off, and
 * destroying removes it. Later edits merely mark the collider as changed, and the new state is
 * read at the next sync through make_shape(). Rigidbody and CharacterMover hold settings and
 * forward their calls to the same world service. A copied collider takes over the settings but not
 * the registration, so it starts outside the physics world.
 */
#include "platform/physics/colliders.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics/physics_world.h"

namespace engine {

namespace {

physics::Vec3 to_vec3(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 abs3(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

// ---- Collider -----------------------------------------------------------------

Collider::Collider(const Collider& other)
    : Component(other), is_trigger(other.is_trigger), center(other.center), nav_static(other.nav_static) {}

// Covers a collider that is deleted without on_destroy(). After on_destroy() world_ is null, so
// the removal is not done twice.
Collider::~Collider() {
  if (world_) world_->remove(*this);
}

void Collider::changed() {
  if (world_) world_->mark_changed(*this, true);
}

// Passes false where changed() passes true: here the object changed, not the collider's own
// fields.
void Collider::object_changed() {
  if (world_) world_->mark_changed(*this, false);
}

int Collider::layer() const { return game_object().layer(); }

Rigidbody* Collider::attached_rigidbody() const { return game_object().get_component<Rigidbody>(); }

void Collider::on_enable() {
  world_ = &world().service<PhysicsWorld>();
  world_->add(*this);
}

// world_ stays set, so a disabled collider can still report changes and is still removed on
// destruction. A collider without a body has nothing to switch off.
void Collider::on_disable() {
  if (world_ && body_ != physics::kNoBody) world_->bodies().set_enabled(body_, false);
}

void Collider::on_destroy() {
  if (world_) world_->remove(*this);
  world_ = nullptr;
}

void Collider::describe(TypeBuilder<Collider>& t) {
  t.field("is_trigger", &Collider::is_trigger).field("center", &Collider::center).field("nav_static",
                                                                                          &Collider::nav_static);
}

// ---- shapes -------------------------------------------------------------------

physics::Shape BoxCollider::make_shape(Vector3 scale) const {
  physics::Shape s;
  s.kind = physics::ShapeKind::box;
  s.center = to_vec3(Vector3::scale(center, scale));
  // Half extents must be positive, so a mirrored scale loses its sign here but keeps it for the
  // center. Size (1, 2, 1) at scale (-2, 1, 1) gives half extents (1, 1, 0.5).
  s.half_extents = to_vec3(abs3(Vector3::scale(size, scale)) * 0.5f);
  return s;
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  t.inherit<Collider>().field("size", &BoxCollider::size).after_set(&Collider::changed);
}

physics::Shape SphereCollider::make_shape(Vector3 scale) const {
  physics::Shape s;
  s.kind = physics::ShapeKind::sphere;
  s.center = to_vec3(Vector3::scale(center, scale));
  Vector3 a = abs3(scale);
  // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, -3, 2) becomes
  // 1.5.
  s.radius = radius * std::max({a.x, a.y, a.z});
  return s;
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  t.inherit<Collider>().field("radius", &SphereCollider::radius).after_set(&Collider::changed);
}

physics::Shape CapsuleCollider::make_shape(Vector3 scale) const {
  physics::Shape s;
  s.kind = physics::ShapeKind::capsule;
  s.center = to_vec3(Vector3::scale(center, scale));
  Vector3 a = abs3(scale);
  // Height follows the scale of the capsule's own axis, radius the larger of the other two. With
  // direction 1, radius 0.5, height 2 and scale (2, 3, 4), the result is radius 2 and height 6. A
  // direction outside 0 to 2 is scaled like Y but passed on unchanged, and physics::validate()
  // then refuses it.
  float along = direction == 0 ? a.x : direction == 2 ? a.z : a.y;
  float across = direction == 0 ? std::max(a.y, a.z) : direction == 2 ? std::max(a.x, a.y) : std::max(a.x, a.z);
  s.radius = radius * across;
  s.height = height * along;
  s.axis = direction;
  return s;
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  t.inherit<Collider>()
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction)
      .after_set(&Collider::changed);
}

physics::Shape MeshCollider::make_shape(Vector3 scale) const {
  physics::Shape s;
  s.kind = physics::ShapeKind::mesh;
  s.center = to_vec3(Vector3::scale(center, scale));
  s.vertices.reserve(vertices.size());
  for (Vector3 v : vertices) s.vertices.push_back(to_vec3(v));
  s.indices.reserve(triangles.size());
  // A negative index turns into one past every vertex, which validation refuses.
  for (int i : triangles) s.indices.push_back(i < 0 ? ~0u : uint32_t(i));
  // The vertices are copied unscaled and the scale travels beside them with its signs, so a
  // mirrored mesh stays mirrored.
  s.mesh_scale = to_vec3(scale);
  return s;
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
  t.inherit<Collider>()
      .field("vertices", &MeshCollider::vertices)
      .field("triangles", &MeshCollider::triangles)
      .after_set(&Collider::changed);
}

// ---- Rigidbody ----------------------------------------------------------------

Vector3 Rigidbody::velocity() const {
  // Reading uses subsystem(), which may yield null, and then reports zero velocity.
  if (auto* w = world().subsystem<PhysicsWorld>()) return w->velocity(*this);
  return {};
}

void Rigidbody::set_velocity(Vector3 v) { world().service<PhysicsWorld>().set_velocity(*this, v); }

void Rigidbody::add_force(Vector3 force, ForceMode mode) { world().service<PhysicsWorld>().add_force(*this, force, mode); }

// Whether the object's collider is simulated is settled at the next sync.
void Rigidbody::on_create() { world().service<PhysicsWorld>().rigidbody_changed(*this, false); }
void Rigidbody::on_enable() { world().service<PhysicsWorld>().rigidbody_changed(*this, false); }
// Shutdown paths also ask for the world with subsystem() and do nothing when there is none. The
// flag is true only from on_destroy().
void Rigidbody::on_disable() {
  if (auto* w = world().subsystem<PhysicsWorld>()) w->rigidbody_changed(*this, false);
}
void Rigidbody::on_destroy() {
  if (auto* w = world().subsystem<PhysicsWorld>()) w->rigidbody_changed(*this, true);
}

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
  t.field("mass", &Rigidbody::mass)
      .field("use_gravity", &Rigidbody::use_gravity)
      .field("is_kinematic", &Rigidbody::is_kinematic)
      .property("velocity", &Rigidbody::velocity);
}

// ---- CharacterMover -----------------------------------------------------------

CharacterMover::CharacterMover() {
  // Half the height equals the center's y, so the capsule spans y 0 to 2. Change the two together
  // to keep the feet at the origin.
  radius = 0.5f;
  height = 2.0f;
  center = {0, 1, 0};  // the object's origin at the feet
}

CharacterMover::Flags CharacterMover::move(Vector3 displacement) {
  // An inactive mover returns empty flags but leaves flags_ and grounded_ as the last real move
  // set them.
  if (!is_active_and_enabled()) return {};
  flags_ = world().service<PhysicsWorld>().move(*this, displacement);
  grounded_ = flags_.below;
  return flags_;
}

void CharacterMover::describe(TypeBuilder<CharacterMover>& t) {
  t.inherit<CapsuleCollider>()
      .field("step_offset", &CharacterMover::step_offset)
      .field("slope_limit", &CharacterMover::slope_limit)
      .field("skin_width", &CharacterMover::skin_width)
      .after_set(&Collider::changed)
      .property("is_grounded", &CharacterMover::is_grounded);
}

void register_physics_types() {
  auto& r = TypeRegistry::global();
  r.add<Collider>("Collider");
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
  r.add<CapsuleCollider>("CapsuleCollider");
  r.add<MeshCollider>("MeshCollider");
  r.add<Rigidbody>("Rigidbody");
  r.add<CharacterMover>("CharacterMover");
}

}  // namespace engine
