#pragma once
// A yard for soldier tests, on the kit's firing range: flat ground with a
// navigation mesh, the player (capsule, walker, body, two weapons) at the
// origin, a wall at x = -10 between z = 4.75 and 5.25, and one soldier with
// its agent, animator, capsule, NPC weapon and voice. Its references to the
// player are set as a scene would set them; nothing is spawned yet.
#include <string>

#include "enemies/enemy_ai.h"
#include "kit/kit_fixture.h"

namespace enemies_test {

inline constexpr engine::Vector3 kWallAt{-10, 1.5f, 5};

struct YardOptions {
  engine::Vector3 soldier_at{0.5f, 0, 10};
  // The soldier faces this point (its own position: the identity rotation).
  engine::Vector3 facing{0, 0, 0};
  int waypoints = 0;  // a group of waypoints, one step apart, the first one step from the soldier
  engine::Vector3 waypoint_step{4, 0, 0};
};

class Yard : public kit_test::Range {
 public:
  explicit Yard(YardOptions o = {}) : kit_test::Range({.extra = [o](engine::World& w) { build(w, o); }}) {
    step();  // start-up, and the bake of the navigation mesh
  }

  enemies::EnemyAI& soldier() { return component<enemies::EnemyAI>("Soldier"); }
  engine::NavMeshAgent& agent() { return component<engine::NavMeshAgent>("Soldier"); }
  engine::Animator& anim() { return component<engine::Animator>("Soldier"); }
  kit::NpcWeapon& gun() { return component<kit::NpcWeapon>("Soldier"); }
  engine::Transform& player() { return object("Player").transform(); }
  engine::Transform& lean_point() { return object("LeanPoint").transform(); }
  float now() { return static_cast<float>(world().time().time); }
  // Lines of the log that contain the text.
  int log_lines(const std::string& text) {
    int n = 0;
    for (const auto& l : world().log().lines()) n += l.text.find(text) != std::string::npos;
    return n;
  }
  // Makes the soldier's target the player's body, as hearing would.
  void aim_at_body() {
    soldier().target.reset(&player());
    soldier().targetEyeHeight = walker().capsule->height * 0.25f;
  }
  // Past the start delay after a spawn at `spawned_at` (perception only).
  void perceive_from(float spawned_at) { soldier().spawnTime = spawned_at; }
  size_t routines() { return world().scheduler().routine_count(); }

 private:
  static void build(engine::World& w, const YardOptions& o) {
    using namespace engine;
    kit_test::make_box(w, "Wall", kWallAt, {6, 3, 0.5f});

    GameObject& group = w.create_object("Route");
    auto& route = group.add_component<kit::WaypointGroup>();
    for (int i = 0; i < o.waypoints; ++i) {
      GameObject& p = w.create_object("W" + std::to_string(i + 1), &group.transform());
      p.transform().set_position(o.soldier_at + o.waypoint_step * float(i + 1));
      route.wayPoints.emplace_back(&p.transform());
    }

    GameObject& s = w.create_object("Soldier");
    s.transform().set_position(o.soldier_at);
    Vector3 look = o.facing - o.soldier_at;
    look.y = 0;
    if (look.sqr_length() > 0) s.transform().set_rotation(Quaternion::look_rotation(look));
    s.add_component<NavMeshAgent>();
    s.add_component<Animator>();
    auto& body = s.add_component<CapsuleCollider>();
    body.center = {0, 1, 0};
    s.add_component<kit::Npc>();
    auto& gun = s.add_component<kit::NpcWeapon>();
    gun.inaccuracy = 0;
    auto& voice = s.add_component<AudioSource>();
    voice.play_on_awake = false;

    auto& ai = s.add_component<enemies::EnemyAI>();
    GameObject& player = *w.find_object("Player");
    auto& walker = *player.get_component<kit::PlayerWalker>();
    ai.myTransform.reset(&s.transform());
    ai.objectWithAnims.reset(&s.transform());
    ai.NPCMgrObj.reset(w.find_object("NPCs"));
    ai.NPCAttackComponent.reset(&gun);
    ai.vocalFx.reset(&voice);
    ai.colliders.emplace_back(&body);
    ai.playerObj.reset(&player);
    ai.playerTransform.reset(&player.transform());
    ai.FPSWalker.reset(&walker);
    ai.PlayerWeaponsComponent.reset(w.find_object("Main Camera/Weapons")->get_component<kit::WeaponInventory>());
    if (o.waypoints > 0) ai.waypointGroup.reset(&route);
  }
};

}  // namespace enemies_test
