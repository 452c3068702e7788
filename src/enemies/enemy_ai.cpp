/*
 * Readies the soldier at start-up, turns a SpawnNPC call into a hunt, a patrol or a watch, and
 * does the moving for all of them. on_start has to come first, because the agent and animator it
 * fetches are what the later steps work on. A routine sets speedAmt and calls TravelToPoint, which
 * passes the speed to the agent and, through SetSpeed, to the animator flags and the step interval
 * that PlayFootSteps reads. Shoot's attackFinished and attackTime hold back travel and the idle
 * pose. The per-frame loop and the routines steer the same agent, so the latest destination wins.
 */
#include "enemies/enemy_ai.h"

#include "platform/kit/camera_control.h"

// Index: life cycle; movement and animation; SpawnNPC; shared points and
// target kinds; field table. Perception is in enemy_perception.cpp, the
// behaviour routines in enemy_routines.cpp.

namespace enemies {

using namespace engine;

namespace {
constexpr float kNextPointDistance = 0.5f;  // metres left before the per-frame loop heads on
constexpr const char* kNoNavMesh =
    "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to "
    "navmesh.";
}  // namespace

// ---- life cycle ----

void EnemyAI::on_start() {
  agent.reset(get_component<NavMeshAgent>());
  anim.reset(get_component<Animator>());
  // With braking on, the agent would slow down before each point of the route instead of walking
  // through it.
  if (agent) agent->auto_braking = false;
  // NPCMgrObj must be set in the scene by now; the registry on it may be missing, and the soldier
  // then stays unregistered.
  NPCRegistryComponent.reset(NPCMgrObj->get_component<kit::NpcRegistry>());
  if (kit::Npc* npc = myTransform->game_object().get_component<kit::Npc>())
    if (NPCRegistryComponent) NPCRegistryComponent->Register(*npc);
  upVec = Vector3::up();
  // The post StandWatch returns to, unless SpawnNPC or Patrol later moves it to a waypoint.
  startPosition = myTransform->position();
  auto& steps = game_object().add_component<AudioSource>();
  steps.play_on_awake = false;
  steps.spatial_blend = 1;
  footstepsFx.reset(&steps);
}

// The per-frame patrol loop.
void EnemyAI::on_update() {
  if (isshooting) return;
  anim->set_bool("walk", true);
  // The pending test comes first: while a new path is being computed the remaining distance says
  // nothing about the new point, and the loop could skip on through the list frame by frame. An
  // agent without a path has 0 m left, which is how the first point gets chosen.
  if (!agent->path_pending() && !surely_farther(kNextPointDistance) && agent->remaining_distance() < kNextPointDistance)
    GotoNextPoint();
}

// A path is never shorter than the straight line to its end, so a soldier
// that far from its destination needs no walk along the path to know that
// more than `distance` is left. (Without a path the remaining distance is 0.)
bool EnemyAI::surely_farther(float distance) const {
  if (!agent->has_path()) return false;
  // Squares are compared to save a root: for 0.5 m, a straight line of 0.6 m gives 0.36 against
  // 0.25, so the path need not be measured.
  return (agent->destination() - agent->transform().position()).sqr_length() >= distance * distance;
}

// ---- movement and animation ----

void EnemyAI::GotoNextPoint() {
  // Also keeps the modulo below from dividing by zero.
  if (points.empty()) return;
  // An entry that is gone sets no destination, but the index still moves on, so a later call tries
  // the next one.
  if (Transform* p = points[size_t(destPoint) % points.size()].get()) agent->set_destination(p->position());
  destPoint = (destPoint + 1) % int(points.size());
}

// Callers set speedAmt first, since it becomes both the agent's speed and the choice between walk
// and run. Between the start and end of Shoot the call does nothing, so the soldier stays where
// the shot stopped it.
void EnemyAI::TravelToPoint(Vector3 position) {
  if (!attackFinished) return;
  agent->set_destination(position);
  // Shoot and stop_and_stand leave the agent stopped, and a new destination alone is not relied on
  // to start it again.
  agent->resume();
  agent->speed = speedAmt;
  // Comes after set_destination because SetSpeed shows movement only when the agent has a path or
  // is waiting for one.
  SetSpeed(speedAmt);
}

// A path being recomputed for a new destination still counts: the agent walks
// on along its old one meanwhile, so a soldier sent on every 0.3 s keeps its
// walk or run.
bool EnemyAI::agent_has_path() const { return agent->has_path() || agent->path_pending(); }

// Sets the pose and the footstep pace, not the agent's speed. With walkSpeed 1, a speed of 6 runs,
// exactly 1 walks, and 0 stands; a positive speed without a path stands too.
void EnemyAI::SetSpeed(float speed) {
  Animator& a = *anim;
  if (speed > walkSpeed && agent_has_path()) {
    a.set_bool("Attacking", false);
    a.set_bool("Run", true);
    a.set_bool("Walk", false);
    a.set_bool("Idle", false);
    a.set_bool("Attacking", false);
    stepInterval = runStepTime;
  } else if (speed > 0 && agent_has_path()) {
    a.set_bool("Attacking", false);
    a.set_bool("Walk", true);
    a.set_bool("Idle", false);
    a.set_bool("Run", false);
    a.set_bool("Attacking", false);
    stepInterval = walkStepTime;
  } else {
    // Idle waits until the shot is over and the hold after it has run out: a shot at 10 s sets
    // attackTime to 12, so idling starts only after 12 s.
    if (attackFinished && now() > attackTime) {
      a.set_bool("Idle", true);
      a.set_bool("Attacking", false);
    } else {
      // Attacking is left as it is here, because Shoot raises it and then calls SetSpeed(0), which
      // must not cancel the attack pose.
      a.set_bool("Idle", false);
    }
    a.set_bool("Walk", false);
    a.set_bool("Run", false);
    // Silences PlayFootSteps, which then looks again on every frame and so picks up the next walk
    // or run without delay.
    stepInterval = -1;
  }
}

// Walks the group to one end and back, with countBackwards remembering the direction between
// calls. For three waypoints the entries run 0, 1, 2, 1, 0, 1: the direction flips at an end, and
// that end is not visited twice in a row.
Transform* EnemyAI::PickNextWaypoint(Transform*, int n) {
  const auto& list = waypointGroup->wayPoints;
  const int c = int(list.size());
  int next;
  if (countBackwards) {
    if (n == 0) {
      countBackwards = false;
      next = 1;
    } else {
      next = n - 1;
    }
  } else if (n < c - 1) {
    next = n + 1;
  } else {
    countBackwards = true;
    next = n - 1;
  }
  // A group of one gives -1 from entry 0 and so null; Patrol turns a single waypoint into a post
  // before it gets here.
  return next >= 0 && next < c ? list[size_t(next)].get() : nullptr;
}

// ---- SpawnNPC ----

void EnemyAI::SpawnNPC() {
  // Off the mesh the agent cannot travel, so no routine is started and the soldier keeps only its
  // per-frame loop.
  if (!agent || !agent->is_on_nav_mesh()) {
    log().warning(kNoNavMesh);
    return;
  }
  // CanSeeTarget does nothing during the first second after this time.
  spawnTime = now();
  start_routine(PlayFootSteps(), "PlayFootSteps");
  if (objectWithAnims.get() != myTransform.get()) start_routine(UpdateModelYaw(), "UpdateModelYaw");

  // Patrol and StandWatch also come here when huntPlayer is switched on later: they call SpawnNPC
  // again and end themselves.
  if (huntPlayer) {
    kit::CameraControl* control = kit::CameraControl::of_main_camera(world());
    if (!control) {
      log().error("EnemyAI on " + game_object().path() + ": hunt mode needs a main camera with CameraControl");
      return;
    }
    // The player, its weapons and its walker are all reached from the main camera's control, so
    // hunt mode replaces whatever the scene had set for them.
    playerObj = control->playerObj;
    playerTransform.reset(&playerObj->transform());
    PlayerWeaponsComponent.reset(control->weaponObj->get_component_in_children<kit::WeaponInventory>(true));
    FPSWalker.reset(playerObj->get_component<kit::PlayerWalker>());
    // Any value but 1 makes perception treat the player as an enemy without waiting for
    // playerAttacked.
    factionNum = 2;
    // The order matters from here: aim_point reads target and targetEyeHeight, and AttackTarget
    // ends at once if it finds no target.
    target.reset(&playerObj->transform());
    targetEyeHeight = player_aim_height();
    lastVisibleTargetPosition = aim_point();
    start_routine(AttackTarget(), "AttackTarget");
    speedAmt = runSpeed;
    TravelToPoint(playerObj->transform().position());
    return;
  }

  Transform* first = nullptr;
  // firstWaypoint counts from 1, so 1 picks entry 0. A value of 0, or one past the group's count,
  // leaves no first waypoint and the soldier stands watch instead.
  if (waypointGroup && firstWaypoint >= 1 && firstWaypoint <= waypointGroup->count())
    first = waypointGroup->wayPoints[size_t(firstWaypoint - 1)].get();
  if (standWatch || !first) {
    TravelToPoint(startPosition);
    start_routine(StandWatch(), "StandWatch");
    return;
  }
  // Patrol falls back to StandWatch when this is unset, so it is filled in before the routine
  // starts.
  curWayPoint.reset(first);
  speedAmt = runSpeed;
  // A soldier under an ordered move returns to this point, so the first waypoint takes over as its
  // post.
  startPosition = first->position();
  TravelToPoint(first->position());
  start_routine(Patrol(), "Patrol");
}

// ---- shared points and target kinds ----

float EnemyAI::now() const { return static_cast<float>(time().time); }

// Measured along the world's up, so the eye stays at the same height however the soldier is
// tilted.
Vector3 EnemyAI::eye_point() const { return myTransform->position() + upVec * eyeHeight; }

// Uses the target's own up direction, so the point tilts with the target. Needs a target; for the
// lean point targetEyeHeight is 0 and the point is the object itself.
Vector3 EnemyAI::aim_point() const { return target->position() + target->up() * targetEyeHeight; }

// A quarter of the capsule's height above the player's position: a 2 m capsule gives 0.5 m. The
// height is read afresh, so a change of the capsule moves the point.
Vector3 EnemyAI::listening_point() const {
  return playerObj->transform().position() + upVec * (FPSWalker->capsule->height * 0.25f);
}

float EnemyAI::player_aim_height() const { return FPSWalker->capsule->height * 0.25f; }

Transform* EnemyAI::lean_transform() const {
  GameObject* lean = FPSWalker->leanObj.get();
  return lean ? &lean->transform() : nullptr;
}

// Compares identity, not position: the lean point is a different transform and does not count as
// the body.
bool EnemyAI::target_is_player_body() const {
  return target && target.get() == &playerObj->transform();
}

// Without the first test, a missing target would match a player that has no lean object, null
// against null.
bool EnemyAI::target_is_lean_point() const {
  return target && target.get() == lean_transform();
}

// Perception and the attack drop a soldier target once this turns false.
bool EnemyAI::target_soldier_enabled() const {
  return TargetAIComponent && TargetAIComponent->is_active_and_enabled();
}

// Gives the remembered point, not a fresh one, so the weapon fires at what the attack or turn last
// recorded. While pursueTarget is set it still answers after the target is dropped; on false,
// point is left untouched.
bool EnemyAI::npc_aim_point(Vector3& point) const {
  if (!target && !pursueTarget) return false;
  point = lastVisibleTargetPosition;
  return true;
}

// ---- field table ----

void EnemyAI::describe(TypeBuilder<EnemyAI>& t) {
  // References the soldier finds itself, or that hunt mode looks up, may stay
  // unset in scene data; `hits` and `attackHit` are cast results and are not
  // in the table.
  t.optional_field("anim", &EnemyAI::anim)
      .optional_field("points", &EnemyAI::points)
      .field("destPoint", &EnemyAI::destPoint)
      .optional_field("agent", &EnemyAI::agent)
      .optional_field("playerObj", &EnemyAI::playerObj)
      .optional_field("playerTransform", &EnemyAI::playerTransform)
      .field("NPCMgrObj", &EnemyAI::NPCMgrObj)
      .field("lastVisibleTargetPosition", &EnemyAI::lastVisibleTargetPosition)
      .optional_field("TargetAIComponent", &EnemyAI::TargetAIComponent)
      .field("NPCAttackComponent", &EnemyAI::NPCAttackComponent)
      .optional_field("colliders", &EnemyAI::colliders)
      .field("collisionState", &EnemyAI::collisionState)
      .optional_field("FPSWalker", &EnemyAI::FPSWalker)
      .field("listenRange", &EnemyAI::listenRange)
      .field("health", &EnemyAI::health)
      .field("playerIsBehind", &EnemyAI::playerIsBehind)
      .field("heardPlayer", &EnemyAI::heardPlayer)
      .field("isshooting", &EnemyAI::isshooting)
      .field("damaged", &EnemyAI::damaged)
      .field("spawned", &EnemyAI::spawned)
      .field("cancelRotate", &EnemyAI::cancelRotate)
      .field("attackedTime", &EnemyAI::attackedTime)
      .field("attackRangeAmt", &EnemyAI::attackRangeAmt)
      .optional_field("target", &EnemyAI::target)
      .field("targetVisible", &EnemyAI::targetVisible)
      .field("lastVisibleTime", &EnemyAI::lastVisibleTime)
      .field("orderedMove", &EnemyAI::orderedMove)
      .field("speedAmt", &EnemyAI::speedAmt)
      .field("lastRunTime", &EnemyAI::lastRunTime)
      .field("targetDistance", &EnemyAI::targetDistance)
      .field("sightBlocked", &EnemyAI::sightBlocked)
      .field("searchMask", &EnemyAI::searchMask)
      .field("playerAttacked", &EnemyAI::playerAttacked)
      .field("runSpeed", &EnemyAI::runSpeed)
      .field("walkSpeed", &EnemyAI::walkSpeed)
      .field("walkStepTime", &EnemyAI::walkStepTime)
      .field("targetPos", &EnemyAI::targetPos)
      .optional_field("NPCRegistryComponent", &EnemyAI::NPCRegistryComponent)
      .field("timeout", &EnemyAI::timeout)
      .optional_field("PlayerWeaponsComponent", &EnemyAI::PlayerWeaponsComponent)
      .optional_field("WeaponBehaviorComponent", &EnemyAI::WeaponBehaviorComponent)
      .optional_field("objectWithAnims", &EnemyAI::objectWithAnims)
      .field("runStepTime", &EnemyAI::runStepTime)
      .field("stepInterval", &EnemyAI::stepInterval)
      .field("stepTime", &EnemyAI::stepTime)
      .field("myTransform", &EnemyAI::myTransform)
      .field("upVec", &EnemyAI::upVec)
      .field("cancelAttackTaunt", &EnemyAI::cancelAttackTaunt)
      .field("lastTauntTime", &EnemyAI::lastTauntTime)
      .field("tauntDelay", &EnemyAI::tauntDelay)
      .field("tauntChance", &EnemyAI::tauntChance)
      .field("alertVol", &EnemyAI::alertVol)
      .field("alertTaunt", &EnemyAI::alertTaunt)
      .optional_field("alertSnds", &EnemyAI::alertSnds)
      .optional_field("tauntSnds", &EnemyAI::tauntSnds)
      .field("vocalFx", &EnemyAI::vocalFx)
      .optional_field("footstepsFx", &EnemyAI::footstepsFx)
      .optional_field("footSteps", &EnemyAI::footSteps)
      .field("footStepVol", &EnemyAI::footStepVol)
      .field("factionNum", &EnemyAI::factionNum)
      .optional_field("waypointGroup", &EnemyAI::waypointGroup)
      .field("walkOnPatrol", &EnemyAI::walkOnPatrol)
      .optional_field("curWayPoint", &EnemyAI::curWayPoint)
      .field("patrolOnce", &EnemyAI::patrolOnce)
      .field("firstWaypoint", &EnemyAI::firstWaypoint)
      .field("shootRange", &EnemyAI::shootRange)
      .field("attackRange", &EnemyAI::attackRange)
      .field("huntPlayer", &EnemyAI::huntPlayer)
      .field("standWatch", &EnemyAI::standWatch)
      .field("followPlayer", &EnemyAI::followPlayer)
      .field("countBackwards", &EnemyAI::countBackwards)
      .field("followOnUse", &EnemyAI::followOnUse)
      .field("leadPlayer", &EnemyAI::leadPlayer)
      .field("pickNextDestDist", &EnemyAI::pickNextDestDist)
      .field("eyeHeight", &EnemyAI::eyeHeight)
      .field("shotDuration", &EnemyAI::shotDuration)
      .field("startPosition", &EnemyAI::startPosition)
      .field("spawnTime", &EnemyAI::spawnTime)
      .field("attackTime", &EnemyAI::attackTime)
      .field("attackFinished", &EnemyAI::attackFinished)
      .field("turning", &EnemyAI::turning)
      .field("sneakRangeMod", &EnemyAI::sneakRangeMod)
      .field("shootAngle", &EnemyAI::shootAngle)
      .field("delayShootTime", &EnemyAI::delayShootTime)
      .field("targetDirection", &EnemyAI::targetDirection)
      .field("targetEyeHeight", &EnemyAI::targetEyeHeight)
      .field("pursueTarget", &EnemyAI::pursueTarget)
      .method("SpawnNPC", &EnemyAI::SpawnNPC)
      .method("GotoNextPoint", &EnemyAI::GotoNextPoint)
      .method("SetSpeed", &EnemyAI::SetSpeed)
      .method("CanSeeTarget", &EnemyAI::CanSeeTarget)
      .method("SearchTarget", &EnemyAI::SearchTarget)
      .routine("Patrol", &EnemyAI::Patrol)
      .routine("StandWatch", &EnemyAI::StandWatch)
      .routine("AttackTarget", &EnemyAI::AttackTarget)
      .routine("Shoot", &EnemyAI::Shoot)
      .routine("PlayFootSteps", &EnemyAI::PlayFootSteps)
      .routine("UpdateModelYaw", &EnemyAI::UpdateModelYaw);
}

}  // namespace enemies
