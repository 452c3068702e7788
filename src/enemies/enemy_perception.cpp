// How a soldier hears the player's shots, follows a leaning player to the
// lean point, and sight-tests its target with one cast per call.
#include <cmath>

#include "enemies/enemy_ai.h"

namespace enemies {

using namespace engine;

namespace {
constexpr float kSpawnDelay = 1;         // seconds after SpawnNPC before perception starts
constexpr float kDropDeafness = 2.5f;    // seconds after the player drops something
constexpr float kShotAudible = 2;        // seconds a shot stays audible
constexpr float kLeanMinDistance = 2;    // metres: closer than this the body is the target
constexpr float kLeanThreshold = 0.1f;   // |lean amount| above this counts as leaning
constexpr float kBehindDot = -0.45f;     // below this the player is behind the soldier
constexpr float kBodyCastScale = 0.35f;  // of the agent radius, for the body
constexpr float kLeanCastScale = 0.1f;   // of the agent radius, for the lean point

bool belongs_to(const RaycastHit& hit, const Transform* root) {
  return root && hit.transform && hit.transform->is_child_of(*root);
}
}  // namespace

// ---- CanSeeTarget ----

void EnemyAI::CanSeeTarget() {
  const float t = now();
  if (t < spawnTime + kSpawnDelay) return;
  if (lost_target()) return;

  if ((factionNum != 1 || playerAttacked) && FPSWalker->capsule) {
    const float d = Vector3::distance(eye_point(), listening_point());
    if (huntPlayer) {
      target.reset(&playerObj->transform());
      targetEyeHeight = player_aim_height();
    } else if (!heardPlayer && listen(d)) {
      return;  // heard: no sight test in this call
    }
    if (d < attackRangeAmt) lean_switch(d);
  }

  // Sight gate.
  const bool body = target_is_player_body();
  const bool lean = !body && target_is_lean_point();
  if (!body && !lean && !(target_soldier_enabled() && target)) {
    targetVisible = false;
    return;
  }

  targetPos = aim_point();
  const Vector3 eye = eye_point();
  targetDistance = Vector3::distance(eye, targetPos);
  targetDirection = (targetPos - eye).normalized();
  if (targetDistance > attackRangeAmt) {
    targetVisible = false;
    sightBlocked = true;
    return;
  }

  if (body || lean) {
    const float radius = agent->radius * (body ? kBodyCastScale : kLeanCastScale);
    hits = Physics::sphere_cast_all(world(), eye, radius, targetDirection, targetDistance, searchMask);
  } else {
    hits = Physics::raycast_all(world(), eye, targetDirection, targetDistance, searchMask);
  }
  sightBlocked = false;

  if (!huntPlayer && timeout < t && attackedTime + kAttackedSeconds < t && body && !heardPlayer &&
      !FPSWalker->sprintActive && Vector3::dot(targetDirection, myTransform->forward()) < kBehindDot) {
    playerIsBehind = true;
    sightBlocked = true;
    targetVisible = false;
    return;
  }
  playerIsBehind = false;
  walk_hits();

  if (!sightBlocked) {
    targetVisible = true;
    pursueTarget = lean;
    return;
  }
  if (TargetAIComponent && !huntPlayer && t < TargetAIComponent->attackTime &&
      Vector3::distance(myTransform->position(), target->position()) < listenRange)
    timeout = t + kAlertSeconds;
  targetVisible = false;
}

// A target soldier that is disabled, or a target whose object is hidden, is
// dropped.
bool EnemyAI::lost_target() {
  const bool soldier_gone = TargetAIComponent && !TargetAIComponent->is_active_and_enabled();
  const bool target_hidden = target && !target->game_object().active_in_hierarchy();
  if (!soldier_gone && !target_hidden) return false;
  TargetAIComponent.reset();
  target.reset();
  targetVisible = false;
  return true;
}

// True when the soldier hears the player shoot now; it then turns to the
// player (or keeps the lean point it already has) and starts searching.
bool EnemyAI::listen(float d) {
  const float t = now();
  if (!(t > FPSWalker->dropTime + kDropDeafness)) return false;
  if (!(d < listenRange)) return false;
  Transform* lean = lean_transform();
  if (target && target.get() != playerTransform.get() && target.get() != lean) return false;
  kit::WeaponBehavior* weapon = PlayerWeaponsComponent ? PlayerWeaponsComponent->CurrentWeaponBehavior() : nullptr;
  if (!weapon) return false;
  WeaponBehaviorComponent.reset(weapon);
  if (!(t < weapon->shootStartTime + kShotAudible) || weapon->silentShots) return false;

  if (target && target.get() == lean) {
    targetEyeHeight = 0;
    pursueTarget = true;
  } else {
    target.reset(&playerObj->transform());
    targetEyeHeight = player_aim_height();
  }
  heardPlayer = true;
  timeout = t + kAlertSeconds;
  return true;
}

// The target follows the player between the body and the lean point. At
// exactly 2 m, or a lean of exactly 0.1, neither switch fires.
void EnemyAI::lean_switch(float d) {
  const float lean = std::fabs(FPSWalker->leanAmt);
  Transform* lean_point = lean_transform();
  if (d > kLeanMinDistance && lean > kLeanThreshold && lean_point && target_is_player_body() &&
      (now() < attackedTime + kAttackedSeconds || heardPlayer)) {
    target.reset(lean_point);
    targetEyeHeight = 0;
  }
  if ((d < kLeanMinDistance || lean < kLeanThreshold) && target_is_lean_point()) {
    target.reset(&playerObj->transform());
    targetEyeHeight = player_aim_height();
  }
}

// The first deciding hit, in the cast's order (nearest first), wins.
void EnemyAI::walk_hits() {
  const Transform* own = myTransform.get();
  const Transform* aim = target.get();
  const bool ignores_player = factionNum == 1 && !playerAttacked;
  for (const RaycastHit& hit : hits) {
    const bool on_target = belongs_to(hit, aim);
    if (!on_target && !belongs_to(hit, own)) {
      sightBlocked = true;
      return;
    }
    if (ignores_player && hit.collider &&
        (hit.collider == FPSWalker->capsule.get() || hit.collider == FPSWalker->leanCol.get())) {
      sightBlocked = true;
      return;
    }
    if (on_target) {
      attackHit = hit;
      return;
    }
  }
}

// ---- SearchTarget ----

void EnemyAI::SearchTarget() {
  if (!attackFinished) return;
  if (target && (target_is_player_body() || target_is_lean_point() || target_soldier_enabled())) {
    if (huntPlayer) return;
    speedAmt = runSpeed;
    TravelToPoint(target->position());
    return;
  }
  damaged = false;
  timeout = 0;
}

}  // namespace enemies
