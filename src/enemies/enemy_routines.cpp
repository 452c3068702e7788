// The soldier's behaviour routines. They run on scaled game time and
// interleave only at their waits; a routine that waits for another awaits
// its handle.
#include "enemies/enemy_ai.h"

namespace enemies {

using namespace engine;

namespace {
constexpr float kCycle = 0.3f;             // seconds between two cycles of a routine
constexpr float kSceneSettle = 1;          // the attack waits this long in a scene younger than it
constexpr float kAttackedRangeFactor = 6;
constexpr float kHoldAfterShot = 2;        // seconds the soldier holds its ground after a shot
constexpr float kRecoveryExtra = 0.75f;    // upper end of the random part of the recovery pause
constexpr float kTurnSpeed = 20;           // the attack's turn: rotation speed and seconds
constexpr float kTurnSeconds = 2;
constexpr float kFollowRunAfter = 2;       // seconds a following soldier keeps running
constexpr float kPitchLow = 0.94f;
constexpr float kPitchHigh = 1.0f;
}  // namespace

// ---- shared pieces ----

void EnemyAI::stop_and_stand() {
  speedAmt = 0;
  agent->stop();
  SetSpeed(0);
  if (attackFinished && now() > attackTime) anim->set_bool("Idle", true);
  anim->set_bool("Walk", false);
  anim->set_bool("Run", false);
}

void EnemyAI::follow_the_player() {
  const Vector3 player = playerObj->transform().position();
  const float d = Vector3::distance(player, myTransform->position());
  if (d <= pickNextDestDist) {
    stop_and_stand();
    return;
  }
  if (d > 2 * pickNextDestDist) {
    speedAmt = runSpeed;
    lastRunTime = now();
  } else if (lastRunTime + kFollowRunAfter < now()) {
    speedAmt = walkSpeed;
  }
  TravelToPoint(player);
}

void EnemyAI::switch_off_player_collisions() {
  if (collisionState || !playerObj->active_in_hierarchy()) return;
  Collider* capsule = FPSWalker->capsule.get();
  if (!capsule) return;
  for (const Ref<Collider>& c : colliders)
    if (Collider* own = c.get()) Physics::ignore_collision(*own, *capsule);
  collisionState = true;
}

// Steps 1 to 3 of a patrol or watch cycle; true when the soldier perceived a
// target and should attack.
bool EnemyAI::watch_check() {
  attackRangeAmt = now() < attackedTime + kAttackedSeconds ? attackRange * kAttackedRangeFactor : attackRange;
  switch_off_player_collisions();
  CanSeeTarget();
  return (target && targetVisible) || heardPlayer;
}

void EnemyAI::play_once(AudioSource& source, const std::vector<AssetRef<AudioClip>>& clips) {
  source.pitch = random().range(kPitchLow, kPitchHigh);
  source.spatial_blend = 1;
  source.clip = clips[size_t(random().range_int(0, int(clips.size())))];
  source.play_one_shot(source.clip);
  lastTauntTime = now();
}

void EnemyAI::taunt() {
  if (!(now() > lastTauntTime + tauntDelay)) return;
  if (!(random().value() < tauntChance)) return;
  if (!(alertTaunt || alertSnds.empty()) || tauntSnds.empty()) return;
  play_once(*vocalFx, tauntSnds);
}

void EnemyAI::alert() {
  if (alertTaunt || alertSnds.empty()) return;
  vocalFx->volume = alertVol;
  play_once(*vocalFx, alertSnds);
  alertTaunt = true;
}

// ---- Patrol and StandWatch ----

Routine EnemyAI::Patrol() {
  for (;;) {
    if (huntPlayer) {
      SpawnNPC();
      co_return;
    }
    if (!curWayPoint || !waypointGroup) {
      start_routine(StandWatch(), "StandWatch");
      co_return;
    }
    // W is read before the arrival step: the cycle that reaches a waypoint
    // still heads for it, the next one for the new waypoint.
    const Vector3 w = curWayPoint->position();
    const float d = Vector3::distance(w, myTransform->position());
    const int n = waypointGroup->index_of(curWayPoint.get());
    const int c = waypointGroup->count();
    bool post = false;
    if (patrolOnce && n == c - 1) {
      post = d < pickNextDestDist;
    } else if (d < pickNextDestDist) {
      if (c == 1) {
        post = true;
      } else {
        curWayPoint.reset(PickNextWaypoint(curWayPoint.get(), n));
        if (spawned && Vector3::distance(myTransform->position(), w) < pickNextDestDist) walkOnPatrol = true;
      }
    }
    if (post) {
      speedAmt = 0;
      startPosition = w;
      start_routine(StandWatch(), "StandWatch");
      co_return;
    }

    if (watch_check()) {
      RoutineHandle attack = start_routine(AttackTarget(), "AttackTarget");
      co_await attack;
      co_await wait_seconds(kCycle);
      continue;
    }
    if (now() <= attackTime) {
      co_await wait_seconds(kCycle);
      continue;
    }

    if (!patrol_move(w)) {
      start_routine(StandWatch(), "StandWatch");
      co_return;
    }
    co_await wait_seconds(kCycle);
  }
}

// The movement step of a patrol cycle towards waypoint position w; false
// when an ordered soldier is back at its post and should stand watch.
bool EnemyAI::patrol_move(Vector3 w) {
  if (orderedMove && !followPlayer) {
    if (Vector3::distance(myTransform->position(), startPosition) <= pickNextDestDist) {
      stop_and_stand();
      return false;
    }
    speedAmt = runSpeed;
    TravelToPoint(startPosition);
  } else if (followPlayer && !orderedMove) {
    follow_the_player();
  } else {
    speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
    TravelToPoint(w);
  }
  return true;
}

Routine EnemyAI::StandWatch() {
  for (;;) {
    if (huntPlayer) {
      SpawnNPC();
      co_return;
    }
    if (watch_check()) {
      // After the attack the movement step follows at once.
      RoutineHandle attack = start_routine(AttackTarget(), "AttackTarget");
      co_await attack;
    }
    if (now() <= attackTime) {
      co_await wait_seconds(kCycle);
      continue;
    }
    if (followPlayer && !orderedMove) {
      follow_the_player();
    } else if (Vector3::distance(myTransform->position(), startPosition) > pickNextDestDist) {
      speedAmt = orderedMove ? runSpeed : walkSpeed;
      TravelToPoint(startPosition);
    } else {
      stop_and_stand();
    }
    co_await wait_seconds(kCycle);
  }
}

// ---- AttackTarget and Shoot ----

Routine EnemyAI::AttackTarget() {
  for (;;) {
    if (time().time_since_level_load() < kSceneSettle) co_await wait_seconds(kSceneSettle);
    if (!keep_target()) co_return;
    taunt();
    alert();
    const float d = Vector3::distance(myTransform->position(), target->position());
    const bool dropped = chase(d);
    if (pursueTarget) {
      lastVisibleTargetPosition = FPSWalker->leanObj->transform().position();
    } else if (dropped) {  // out of range: the cycle ends here
      co_await wait_seconds(kCycle);
      continue;
    } else {
      lastVisibleTargetPosition = aim_point();
    }
    CanSeeTarget();
    if (targetVisible) {
      if (engage(d)) {
        RoutineHandle shot = start_routine(Shoot(), "Shoot");
        co_await shot;
      }
    } else if (!huntPlayer && attackFinished) {
      search_or_give_up();
    }
    co_await wait_seconds(kCycle);
  }
}

// Step 2 of an attack cycle: false when there is no target (the attack ends).
bool EnemyAI::keep_target() {
  const bool soldier_gone = TargetAIComponent && !TargetAIComponent->is_active_and_enabled() && !huntPlayer;
  if (target && !soldier_gone) return true;
  heardPlayer = false;
  timeout = 0;
  damaged = false;
  TargetAIComponent.reset();
  return bool(target);
}

// Runs after the target; true when it was dropped for being out of range.
bool EnemyAI::chase(float d) {
  if (huntPlayer) {
    target.reset(&playerObj->transform());
    speedAmt = runSpeed;
    TravelToPoint(playerObj->transform().position());
    return false;
  }
  if (heardPlayer && (target_is_player_body() || target_is_lean_point())) {
    speedAmt = runSpeed;
    SearchTarget();
  }
  if (d <= attackRangeAmt) return false;
  target.reset();
  speedAmt = walkSpeed;
  return true;
}

// The target is seen at distance d: within the shoot range the soldier stops
// and turns to it; true when it faces it closely enough to fire now.
bool EnemyAI::engage(float d) {
  timeout = now() + kAlertSeconds;
  if (d <= shootRange) {
    if (!turning)
      start_routine(RotateTowards(lastVisibleTargetPosition, kTurnSpeed, kTurnSeconds, true), "RotateTowards");
    speedAmt = 0;
    SetSpeed(0);
    agent->speed = 0;
  } else if (!huntPlayer) {
    SearchTarget();
  }
  speedAmt = runSpeed;
  Vector3 to_aim = lastVisibleTargetPosition - eye_point();
  to_aim.y = 0;
  // Exactly at the shoot range the soldier turns but does not fire.
  if (!(d < shootRange && Vector3::angle(myTransform->forward(), to_aim) < shootAngle)) return false;
  if (attackFinished) return true;
  speedAmt = 0;
  SetSpeed(0);
  agent->stop();
  return false;
}

// Not seen: run to where the target is until the timeout, then give up.
void EnemyAI::search_or_give_up() {
  if (now() < timeout) {
    speedAmt = runSpeed;
    SetSpeed(runSpeed);
    SearchTarget();
    return;
  }
  alertTaunt = false;
  heardPlayer = false;
  speedAmt = 0;
  SetSpeed(0);
  agent->stop();
  target.reset();  // the next cycle ends the attack
}

Routine EnemyAI::Shoot() {
  attackFinished = false;
  anim->set_bool("Idle", false);
  anim->set_bool("Walk", false);
  anim->set_bool("Run", false);
  anim->set_bool("Attacking", true);
  speedAmt = 0;
  SetSpeed(0);
  agent->stop();
  co_await wait_seconds(delayShootTime);

  NPCAttackComponent->Fire();
  if (cancelAttackTaunt) vocalFx->stop();
  attackTime = now() + kHoldAfterShot;
  co_await wait_seconds(delayShootTime + random().range(shotDuration, shotDuration + kRecoveryExtra));

  attackFinished = true;
  anim->set_bool("Attacking", false);
}

// ---- RotateTowards, PlayFootSteps, UpdateModelYaw ----

Routine EnemyAI::RotateTowards(Vector3 position, float rotationSpeed, float turnTimer, bool attacking) {
  const float start = now();
  SetSpeed(0);
  agent->stop();
  while (now() < start + turnTimer && !cancelRotate) {
    turning = true;
    Vector3 look;
    if (pursueTarget) {
      position = FPSWalker->leanObj->transform().position();
      look = lastVisibleTargetPosition;
    } else {
      const bool aim_at_target = target && attacking && (target_is_player_body() || target_soldier_enabled());
      look = aim_at_target ? aim_point() : position;
      lastVisibleTargetPosition = look;
    }
    const Vector3 v = look - myTransform->position();
    if (v.x == 0 || v.z == 0) break;  // a look point on a world axis through the soldier ends the turn
    const Quaternion towards = Quaternion::look_rotation({v.x, 0, v.z});
    const Quaternion turned = Quaternion::slerp(myTransform->rotation(), towards, rotationSpeed * time().delta_time);
    myTransform->set_euler_angles({0, turned.to_euler().y, 0});
    co_await next_frame();
  }
  cancelRotate = false;
  turning = false;
}

Routine EnemyAI::PlayFootSteps() {
  for (;;) {
    if (!footSteps.empty() && stepInterval > 0) {
      AudioSource& fx = *footstepsFx;
      fx.pitch = 1;
      fx.volume = footStepVol;
      fx.clip = footSteps[size_t(random().range_int(0, int(footSteps.size())))];
      fx.play_one_shot(fx.clip);
    }
    // Zero or less (before the first SetSpeed, or standing) ends on the next frame.
    co_await wait_seconds(stepInterval);
  }
}

Routine EnemyAI::UpdateModelYaw() {
  for (;;) co_await next_frame();
}

}  // namespace enemies
