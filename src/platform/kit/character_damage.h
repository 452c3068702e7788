#pragma once
// An NPC's hit points, damage and death. Death happens exactly once, on the
// hit that takes the hit points to zero or below; later hits do nothing. It
// plays the death sound at the NPC's position, runs the game's kill hook,
// takes the NPC out of its registry and spawner, stops its navigation agent
// and routines, and replaces it by its dead body.
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/kit/damage.h"

namespace kit {

class CharacterDamage : public engine::Component, public DamageReceiver {
 public:
  float hitPoints = 100;
  engine::AssetRef<engine::AudioClip> dieSound;
  // The dead body put in the NPC's place (a template), if any.
  engine::Ref<engine::GameObject> deadReplacement;
  // Seconds the dead body stays; 0 keeps it.
  float bodyLifetime = 0;

  // Working state.
  bool dead = false;

  void ApplyDamage(float damage);
  void Die();
  void receive_damage(float amount) override { ApplyDamage(amount); }

  static void describe(engine::TypeBuilder<CharacterDamage>& t);
};

}  // namespace kit
