// The soldier spawner: SpawnNPC once per soldier, a frame after its level is
// shown, so every soldier has started first; others are left alone.
#include <gtest/gtest.h>

#include "missions/mission_spawner.h"
#include "missions/mission_types.h"
#include "platform/engine/engine.h"

namespace {

// Stands in for the enemy behaviour: records whether it had started when
// its SpawnNPC came.
class FakeSoldier : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<FakeSoldier>& t) { t.method("SpawnNPC", &FakeSoldier::SpawnNPC); }
  void on_start() override { started = true; }
  void SpawnNPC() {
    ++spawns;
    started_before_spawn = started;
  }
  bool started = false;
  bool started_before_spawn = false;
  int spawns = 0;
};

TEST(MissionSpawner, CallsSpawnNpcOnceOnEverySoldierAFrameAfterItsLevelIsShown) {
  missions::register_mission_types();
  engine::TypeRegistry::global().add<FakeSoldier>("FakeSoldier");
  engine::World world;
  world.log().set_echo(false);
  engine::GameObject* level = nullptr;
  std::vector<FakeSoldier*> soldiers;
  world.scenes().register_scene(0, "Spawn", [&](engine::World& w, engine::Scene&) {
    level = &w.create_object("Level");
    engine::GameObject& group = w.create_object("Soldiers", &level->transform());
    group.add_component<missions::MissionSpawner>();
    for (int i = 0; i < 3; ++i)
      soldiers.push_back(&w.create_object("S" + std::to_string(i), &group.transform()).add_component<FakeSoldier>());
    w.create_object("Crate", &group.transform());  // no SpawnNPC: left alone
    level->set_active(false);
  });
  ASSERT_TRUE(world.scenes().load_now(0));
  world.run_frames(3);
  for (FakeSoldier* s : soldiers) EXPECT_EQ(s->spawns, 0);  // hidden level: nothing

  level->set_active(true);
  world.run_frames(3);
  for (FakeSoldier* s : soldiers) {
    EXPECT_EQ(s->spawns, 1);
    EXPECT_TRUE(s->started_before_spawn);
  }
  EXPECT_EQ(world.find_component<missions::MissionSpawner>()->spawnedCount, 3);
}

}  // namespace
