#pragma once
// The enemy soldier. Two layers move it, independently of each other:
//   - the per-frame patrol loop walks the closed list `points` from the first
//     frame on (it keeps "walk" set and changes the destination whenever the
//     agent is within 0.5 m of it);
//   - the behaviour routines (Patrol, StandWatch, AttackTarget, Shoot,
//     RotateTowards, PlayFootSteps, UpdateModelYaw) start only when the scene
//     calls SpawnNPC, in hunt, patrol or stand-watch mode.
// Perception (CanSeeTarget, SearchTarget) hears the player's shots, follows a
// leaning player to the lean point and sight-tests the target with one cast
// against `searchMask`. Hit points, damage and death are the kit's character
// damage; the soldier only tells the NPC weapon where to aim.
//
// Fields are in the order of the field table; the scene sets the editable
// ones. Random draws (taunts, pitch, clips, recovery pause) come from the
// world's seeded generator.
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/kit/npc.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_walker.h"
#include "platform/kit/waypoint_group.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/navigation/nav_agent.h"
#include "platform/physics/physics_world.h"

namespace enemies {

// Seconds a soldier searches after hearing or seeing the player, and seconds
// after an attack during which its attack range is six-fold and it sees all
// round (perception and routines share them).
inline constexpr float kAlertSeconds = 6;
inline constexpr float kAttackedSeconds = 6;

class EnemyAI : public engine::Component, public kit::NpcAimSource {
 public:
  engine::Ref<engine::Animator> anim;            // set at start-up from the own object
  std::vector<engine::Ref<engine::Transform>> points;  // the per-frame loop's closed route
  int destPoint = 0;
  engine::Ref<engine::NavMeshAgent> agent;       // set at start-up from the own object
  engine::Ref<engine::GameObject> playerObj;
  engine::Ref<engine::Transform> playerTransform;
  engine::Ref<engine::GameObject> NPCMgrObj;
  engine::Vector3 lastVisibleTargetPosition{};
  engine::Ref<EnemyAI> TargetAIComponent;        // another soldier to fight
  engine::Ref<kit::NpcWeapon> NPCAttackComponent;
  std::vector<engine::Ref<engine::Collider>> colliders;
  bool collisionState = false;
  engine::Ref<kit::PlayerWalker> FPSWalker;
  float listenRange = 30;  // metres
  int health = 0;          // carried, not read
  bool playerIsBehind = false;
  bool heardPlayer = false;
  bool isshooting = false;  // while set the per-frame loop does nothing
  bool damaged = false;
  bool spawned = false;
  bool cancelRotate = false;
  float attackedTime = 0;  // game time of the last attack on the soldier
  float attackRangeAmt = 30;
  engine::Ref<engine::Transform> target;
  bool targetVisible = false;
  float lastVisibleTime = 0;
  bool orderedMove = false;
  float speedAmt = 1;
  float lastRunTime = 0;
  float targetDistance = 0;
  bool sightBlocked = false;
  std::vector<engine::RaycastHit> hits;  // of the last sight cast, nearest first
  engine::RaycastHit attackHit;
  engine::LayerMask searchMask{};  // layers the sight cast tests; none by default
  bool playerAttacked = false;
  float runSpeed = 6;   // metres per second
  float walkSpeed = 1;  // a requested speed above it counts as running
  float walkStepTime = 1;  // seconds between footsteps
  engine::Vector3 targetPos{};
  engine::Ref<kit::NpcRegistry> NPCRegistryComponent;
  float timeout = 0;  // game time until which a lost target is searched for
  engine::Ref<kit::WeaponInventory> PlayerWeaponsComponent;
  engine::Ref<kit::WeaponBehavior> WeaponBehaviorComponent;
  engine::Ref<engine::Transform> objectWithAnims;
  float runStepTime = 1;
  float stepInterval = 0;  // walkStepTime, runStepTime, or -1 standing
  float stepTime = 0;
  engine::Ref<engine::Transform> myTransform;
  engine::Vector3 upVec{0, 1, 0};
  bool cancelAttackTaunt = false;
  float lastTauntTime = 0;
  float tauntDelay = 2;
  float tauntChance = 0.5f;
  float alertVol = 0.7f;
  bool alertTaunt = false;
  std::vector<engine::AssetRef<engine::AudioClip>> alertSnds;
  std::vector<engine::AssetRef<engine::AudioClip>> tauntSnds;
  engine::Ref<engine::AudioSource> vocalFx;
  engine::Ref<engine::AudioSource> footstepsFx;  // added at start-up
  std::vector<engine::AssetRef<engine::AudioClip>> footSteps;
  float footStepVol = 0.5f;
  int factionNum = 1;  // 1: ignores the player until playerAttacked
  engine::Ref<kit::WaypointGroup> waypointGroup;
  bool walkOnPatrol = true;
  engine::Ref<engine::Transform> curWayPoint;
  bool patrolOnce = false;
  int firstWaypoint = 1;  // counted from 1
  float shootRange = 15;
  float attackRange = 30;
  bool huntPlayer = false;
  bool standWatch = false;
  bool followPlayer = false;
  bool countBackwards = false;
  bool followOnUse = false;
  bool leadPlayer = false;
  float pickNextDestDist = 2.5f;
  float eyeHeight = 0.4f;
  float shotDuration = 0;
  engine::Vector3 startPosition{};
  float spawnTime = 0;
  float attackTime = -16;  // the soldier holds its ground until this game time
  bool attackFinished = true;
  bool turning = false;
  float sneakRangeMod = 0.4f;
  float shootAngle = 3;  // degrees
  float delayShootTime = 0.35f;
  engine::Vector3 targetDirection{};
  float targetEyeHeight = 0;
  bool pursueTarget = false;

  // Movement and animation (the per-frame loop and the routines).
  void SetSpeed(float speed);
  void TravelToPoint(engine::Vector3 position);
  void GotoNextPoint();
  // The waypoint after entry n of a back-and-forth walk of the group; null
  // when the group has no such entry.
  engine::Transform* PickNextWaypoint(engine::Transform* current, int n);
  void SpawnNPC();

  // Perception.
  void CanSeeTarget();
  void SearchTarget();

  // Behaviour routines.
  engine::Routine Patrol();
  engine::Routine StandWatch();
  engine::Routine AttackTarget();
  engine::Routine Shoot();
  engine::Routine RotateTowards(engine::Vector3 position, float rotationSpeed, float turnTimer, bool attacking);
  engine::Routine PlayFootSteps();
  engine::Routine UpdateModelYaw();

  // The eye point, the target's aim point and the player's listening point.
  engine::Vector3 eye_point() const;
  engine::Vector3 aim_point() const;
  engine::Vector3 listening_point() const;

  // Where the NPC weapon aims: the last known aim point of the target.
  bool npc_aim_point(engine::Vector3& point) const override;

  static void describe(engine::TypeBuilder<EnemyAI>& t);
  void on_start() override;
  void on_update() override;

 private:
  float now() const;
  bool target_is_player_body() const;
  bool target_is_lean_point() const;
  bool target_soldier_enabled() const;
  engine::Transform* lean_transform() const;
  float player_aim_height() const;

  // Steps of perception.
  bool lost_target();
  void listen_and_lean();
  bool listen(float d);
  void lean_switch(float d);
  void walk_hits();

  // Shared pieces of the routines.
  bool watch_check();
  bool patrol_move(engine::Vector3 w);
  void switch_off_player_collisions();
  void stop_and_stand();
  void follow_the_player();
  void taunt();
  void alert();
  bool keep_target();
  bool chase(float d);
  bool engage(float d);
  void search_or_give_up();
  void play_once(engine::AudioSource& source, const std::vector<engine::AssetRef<engine::AudioClip>>& clips);
  bool agent_has_path() const;
  bool surely_farther(float distance) const;
};

}  // namespace enemies
