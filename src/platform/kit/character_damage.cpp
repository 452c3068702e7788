/*
 * Damage is subtracted until the hit points run out, and then Die runs the whole death in one
 * call. The dead flag guards both entry points, so a direct call to Die and a fatal hit cannot
 * both take effect.
 */
#include "platform/kit/character_damage.h"

#include "platform/kit/kit_hooks.h"
#include "platform/kit/npc.h"
#include "platform/navigation/nav_agent.h"

namespace kit {

using namespace engine;

void CharacterDamage::ApplyDamage(float damage) {
  // Written as a negated comparison so that NaN is refused along with zero and negative damage.
  if (dead || !(damage > 0)) return;
  hitPoints -= damage;
  if (hitPoints <= 0) Die();
}

void CharacterDamage::Die() {
  if (dead) return;
  // Set before the hook runs, so a hook that damages or kills this NPC again returns at once.
  dead = true;
  GameObject& npc_object = game_object();
  const Vector3 position = transform().position();
  const Quaternion rotation = transform().rotation();

  play_clip_at_point(world(), dieSound, position);
  auto& hooks = world().service<KitHooks>();
  // An error in the hook is logged by guard, and the rest of the death still runs.
  if (hooks.on_npc_killed) world().guard(this, "on_npc_killed", [&] { hooks.on_npc_killed(*this); });

  for (Npc* npc : npc_object.get_components_in_children<Npc>(true)) npc->Unregister();
  for (NavMeshAgent* agent : npc_object.get_components_in_children<NavMeshAgent>(true)) agent->stop();
  for (Component* c : npc_object.get_components_in_children<Component>(true)) c->stop_all_routines();

  if (GameObject* body = deadReplacement.get()) {
    GameObject& corpse = world().instantiate(*body, position, rotation);
    corpse.set_active(true);
    if (bodyLifetime > 0) world().destroy(corpse, bodyLifetime);
  }
  // Removal waits for the end of the frame, so this component stays valid while its callers
  // return.
  world().destroy(npc_object);
}

void CharacterDamage::describe(TypeBuilder<CharacterDamage>& t) {
  t.field("hitPoints", &CharacterDamage::hitPoints)
      .field("dieSound", &CharacterDamage::dieSound)
      .optional_field("deadReplacement", &CharacterDamage::deadReplacement)
      .field("bodyLifetime", &CharacterDamage::bodyLifetime)
      .field("dead", &CharacterDamage::dead)
      .method("ApplyDamage", &CharacterDamage::ApplyDamage)
      .method("Die", &CharacterDamage::Die);
}

}  // namespace kit
