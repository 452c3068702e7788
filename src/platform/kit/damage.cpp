/*
 * These helpers carry a shot from ray to result: raycast_skipping finds what was hit, and
 * apply_shot deals the damage, pushes the body and spawns the effect. Effects and one-shot sounds
 * live on temporary objects that are given a delayed destroy when they are made, so callers need
 * not clean up.
 */
#include "platform/kit/damage.h"

#include <algorithm>

namespace kit {

using namespace engine;

DamageReceiver* damage_receiver_of(const Collider& collider) {
  return collider.game_object().get_component_in_parent<DamageReceiver>();
}

namespace {

// A null root matches nothing, so no hit is skipped.
bool belongs_to(const GameObject& object, const GameObject* root) {
  return root && object.transform().is_child_of(root->transform());
}

}  // namespace

bool raycast_skipping(World& world, Vector3 origin, Vector3 direction, RaycastHit& hit, float max_distance,
                      LayerMask mask, const GameObject* ignored) {
  // The first hit outside the ignored hierarchy wins, in the order raycast_all returns them; hit
  // is left unchanged when none qualifies.
  for (const RaycastHit& h : Physics::raycast_all(world, origin, direction, max_distance, mask)) {
    if (h.object && belongs_to(*h.object, ignored)) continue;
    hit = h;
    return true;
  }
  return false;
}

GameObject* spawn_effect(World& world, const GameObject* effect, Vector3 position, Quaternion rotation,
                         float lifetime) {
  if (!effect) return nullptr;
  GameObject& copy = world.instantiate(*effect, position, rotation);
  copy.set_active(true);  // templates are usually kept hidden in the scene
  // A lifetime of 0 removes the copy at the end of this frame.
  world.destroy(copy, lifetime);
  return &copy;
}

void apply_shot(World& world, const RaycastHit& hit, float damage, Vector3 direction, float force,
                const GameObject* effect, float effect_lifetime) {
  // A hit without a collider deals no damage or push but still spawns the effect.
  if (hit.collider) {
    if (DamageReceiver* receiver = damage_receiver_of(*hit.collider)) receiver->receive_damage(damage);
    // The receiver may have gone (an NPC replaced by its body), the collider not yet.
    if (Rigidbody* body = hit.collider->attached_rigidbody(); body && force > 0)
      body->add_force(direction.normalized() * force, ForceMode::impulse);
  }
  spawn_effect(world, effect, hit.point, Quaternion::look_rotation(hit.normal), effect_lifetime);
}

void play_clip_at_point(World& world, const AssetRef<AudioClip>& clip, Vector3 position, float volume) {
  if (!clip) return;
  GameObject& holder = world.create_object("One shot audio");
  holder.transform().set_position(position);
  auto& source = holder.add_component<AudioSource>();
  source.play_on_awake = false;
  source.spatial_blend = 1;
  source.play_one_shot(clip, volume);
  // The holder outlasts the clip by 0.1 s of game time: a 2 s clip gives 2.1 s, and a 0.05 s clip
  // is raised to 0.1 and gives 0.2 s.
  world.destroy(holder, std::max(clip->length, 0.1f) + 0.1f);
}

void play_one_shot(const Ref<AudioSource>& source, const AssetRef<AudioClip>& clip, float volume) {
  if (AudioSource* s = source.get(); s && clip) s->play_one_shot(clip, volume);
}

}  // namespace kit
