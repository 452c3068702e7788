/*
 * Turns incoming damage into a single delayed blast. ApplyDamage counts `hitPoints` down and, once
 * they run out, latches `detonated` and starts DetonationRoutine, which waits and then calls
 * explode. The blast asks shielded about each collider outside its own hierarchy, then damages
 * receivers and pushes rigid bodies with one shared falloff. Pool index 0 ends in leave_wreck, any
 * other index in deactivation.
 */
#include "platform/kit/explosive_object.h"

#include <set>

#include "platform/kit/kit_hooks.h"
#include "platform/kit/kit_rules.h"
#include "platform/physics/physics_world.h"

namespace kit {

using namespace engine;

namespace {
// Where the blast aims at a collider: the middle of its shape.
Vector3 collider_centre(const Collider& c) { return c.transform().position() + c.transform().rotation() * c.center; }
}  // namespace

void ExplosiveObject::ApplyDamage(float damage) {
  // The negated comparison also turns away NaN, which `damage <= 0` would let through.
  if (detonated || !(damage > 0)) return;
  hitPoints -= damage;
  if (hitPoints > 0) return;
  // Set before the wait, so hits during `damageDelay` cannot start a second blast. From 50 points,
  // two hits of 30 leave 20 and then -10, and the second one gets here.
  detonated = true;
  start_routine(DetonationRoutine(), "DetonationRoutine");
}

Routine ExplosiveObject::DetonationRoutine() {
  co_await wait_seconds(damageDelay);
  explode();
}

bool ExplosiveObject::shielded(Vector3 centre, const Collider& target) const {
  const Vector3 to_target = collider_centre(target) - centre;
  const float distance = to_target.length();
  // With the two centres together there is no direction to cast along, so nothing can stand
  // between them.
  if (distance < 1e-4f) return false;
  for (const RaycastHit& h : Physics::raycast_all(world(), centre, to_target, distance, obstructionMask)) {
    if (!h.object || h.object->transform().is_child_of(transform())) continue;  // our own body
    if (h.collider == &target) return false;
    // Part of the same target (another collider of the same body) is no shield.
    const DamageReceiver* mine = damage_receiver_of(target);
    if (mine && h.collider && damage_receiver_of(*h.collider) == mine) return false;
    return true;
  }
  // Nothing but our own body lay on the ray, as can happen when `obstructionMask` leaves out the
  // target's layer.
  return false;
}

void ExplosiveObject::explode() {
  exploded = true;
  const Vector3 centre = transform().position();
  spawn_effect(world(), explosionEffect.get(), centre, Quaternion::identity(), effectLifetime);
  play_clip_at_point(world(), explosionSound, centre);

  const std::vector<Collider*> found = world().service<PhysicsWorld>().overlap_sphere(centre, radius);
  collidersHit = static_cast<int>(found.size());
  std::set<const void*> hurt;  // each body takes one blast, however many colliders it has
  for (size_t i = 0; i < found.size(); ++i) {
    Collider* c = found[i];
    const bool own = c->game_object().transform().is_child_of(transform());
    if (!own && !shielded(centre, *c)) {
      const Vector3 aim = collider_centre(*c);
      // A full damage of 1 gives the bare fraction, used for damage and push alike. At distance 2
      // with radius 8 it is 0.75, so 200 damage becomes 150 and a force of 15 becomes 11.25.
      const float falloff = blast_damage(1.0f, radius, Vector3::distance(centre, aim));
      if (DamageReceiver* receiver = damage_receiver_of(*c); receiver && hurt.insert(receiver).second)
        receiver->receive_damage(explosionDamage * falloff);
      if (Rigidbody* body = c->attached_rigidbody(); body && hurt.insert(body).second) {
        Vector3 push = (aim - centre).normalized();
        // A unit vector has squared length 1, so a value below 0.5 means the centres coincide and
        // gave no direction.
        if (push.sqr_length() < 0.5f) push = Vector3::up();
        body->add_force(push * (blastForce * falloff), ForceMode::impulse);
      }
    }
    // Tested outside the branch above, so a shielded last collider, or one of our own, still
    // leaves the wreck.
    if (i + 1 == found.size() && objectPoolIndex == 0) leave_wreck();
  }
  if (objectPoolIndex != 0) game_object().set_active(false);  // back to its pool
}

void ExplosiveObject::leave_wreck() {
  MeshCollider* wreck = meshCollider.get();
  if (!wreck) wreck = get_component<MeshCollider>();
  if (wreck) wreck->set_enabled(true);
  if (GameObject* particle = Explosionparticle.get()) particle->set_active(true);
  auto& hooks = world().service<KitHooks>();
  if (hooks.on_exploded) world().guard(this, "on_exploded", [&] { hooks.on_exploded(*this); });
}

void ExplosiveObject::describe(TypeBuilder<ExplosiveObject>& t) {
  t.field("hitPoints", &ExplosiveObject::hitPoints)
      .field("explosionDamage", &ExplosiveObject::explosionDamage)
      .field("radius", &ExplosiveObject::radius)
      .field("blastForce", &ExplosiveObject::blastForce)
      .field("damageDelay", &ExplosiveObject::damageDelay)
      .field("objectPoolIndex", &ExplosiveObject::objectPoolIndex)
      .field("obstructionMask", &ExplosiveObject::obstructionMask)
      .optional_field("explosionEffect", &ExplosiveObject::explosionEffect)
      .field("effectLifetime", &ExplosiveObject::effectLifetime)
      .field("explosionSound", &ExplosiveObject::explosionSound)
      .optional_field("Explosionparticle", &ExplosiveObject::Explosionparticle)
      .optional_field("meshCollider", &ExplosiveObject::meshCollider)
      .field("detonated", &ExplosiveObject::detonated)
      .field("exploded", &ExplosiveObject::exploded)
      .field("collidersHit", &ExplosiveObject::collidersHit)
      .method("ApplyDamage", &ExplosiveObject::ApplyDamage)
      .routine("DetonationRoutine", &ExplosiveObject::DetonationRoutine);
}

}  // namespace kit
