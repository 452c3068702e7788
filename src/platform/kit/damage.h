#pragma once
// What shots and blasts hurt, and the small helpers the kit's weapons share.
#include <string>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace kit {

// Anything that takes damage: the player's body, an NPC's character damage
// and explosive objects. A collider belongs to the nearest one on its object
// or above it.
class DamageReceiver {
 public:
  virtual ~DamageReceiver() = default;
  virtual void receive_damage(float amount) = 0;
};

DamageReceiver* damage_receiver_of(const engine::Collider& collider);

// The nearest hit along a ray that does not belong to `ignored`'s hierarchy
// (the shooter itself); false when there is none within `max_distance`.
bool raycast_skipping(engine::World& world, engine::Vector3 origin, engine::Vector3 direction,
                      engine::RaycastHit& hit, float max_distance, engine::LayerMask mask,
                      const engine::GameObject* ignored);

// Seconds a shot's impact effect stays, for the player's and the soldiers' shots.
inline constexpr float kImpactLifetime = 3;

// Damages what the hit belongs to, pushes its rigid body along `direction`
// and spawns `effect` (a template; may be null) at the hit point, removed
// after `effect_lifetime` seconds.
void apply_shot(engine::World& world, const engine::RaycastHit& hit, float damage, engine::Vector3 direction,
                float force, const engine::GameObject* effect, float effect_lifetime);

// A copy of `effect` at a point, removed after `lifetime` seconds; null when
// there is no template.
engine::GameObject* spawn_effect(engine::World& world, const engine::GameObject* effect, engine::Vector3 position,
                                 engine::Quaternion rotation, float lifetime);

// Plays a clip once at a point of the world through a short-lived source
// (a sound that outlives the object that made it).
void play_clip_at_point(engine::World& world, const engine::AssetRef<engine::AudioClip>& clip,
                        engine::Vector3 position, float volume = 1);

// Plays a clip once on a source, when both are there.
void play_one_shot(const engine::Ref<engine::AudioSource>& source, const engine::AssetRef<engine::AudioClip>& clip,
                   float volume = 1);

}  // namespace kit
